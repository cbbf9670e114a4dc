// The open chats: a FIFO import queue that reads one archive at a time, and the records it produces.
import { initEngine } from '../engine';
import type { ChatHandle, ChatTextSource, MessageSearchIndex } from '../engine/chatTextSource';
import { isEngineMemoryError } from '../engine/engineMemoryError';
import type { DateOrder, ParsedChat } from '../engine/types';
import type { ArchiveFile } from './archiveFile';
import { readExportArchive, releaseMediaMap } from './archiveReader';
import type { ExportArchive, ImportProgress, MediaMap } from './archiveReader';
import { NAMED_CHAT_PHRASE, ZIP_MEDIA_TYPES } from './exportNames';
import { guessMeSender } from './meSenderGuess';

export type { ArchiveFile, BridgedFile } from './archiveFile';
export type { ImportProgress, MediaMap } from './archiveReader';
export type { ChatHandle, ChatTextSource, MessageSearchIndex } from '../engine/chatTextSource';

/** Cloud status of one open chat; set only while someone is signed in. */
export interface CloudState {
  /** Id of the stored chat when "synced"; empty while "uploading" and after an "error". */
  readonly id: string;
  readonly status: 'synced' | 'uploading' | 'error';
  /** Upload progress 0..1; 1 when "synced". */
  readonly progress: number;
  readonly error?: string;
}

/** One open chat. A plain value: any change replaces it by a new record with the same `id`. */
export interface ChatRecord {
  /** Random v4 UUID made at import. */
  readonly id: string;
  /** Name of the imported archive file. */
  readonly fileName: string;
  /** Base name of the chat text entry inside the archive. */
  readonly txtFileName: string;
  readonly title: string;
  /** The chat text, kept to parse the chat again with another date order; decoded only when asked. */
  readonly chatText: ChatTextSource;
  /** `handle.parsed`. */
  readonly parsed: ParsedChat;
  /** `handle.searchIndex`: the search keys of `parsed.messages`. */
  readonly searchIndex: MessageSearchIndex;
  /**
   * What the parse keeps (in the engine: the records, texts and search index of `parsed`). Owned by the library:
   * disposed of when the chat is closed or parsed again, after which `parsed` and `searchIndex` must not be read,
   * so views must not keep them beyond the record they were given.
   */
  readonly handle: ChatHandle;
  /** Owned by the record (and the records that replace it); released when the chat is closed. */
  readonly mediaMap: MediaMap;
  /** The order `parsed` was built with. */
  readonly dateOrder: DateOrder;
  /** The archive itself, so it can be uploaded again. */
  readonly file: ArchiveFile;
  readonly cloud: CloudState | null;
}

/** The import under way. */
export interface ImportJob {
  readonly fileName: string;
  /** Null until the archive reader's first report arrives (and for archives with only the chat text). */
  readonly progress: ImportProgress | null;
  /** Files still waiting when this one was taken up; not updated by files added meanwhile. */
  readonly queued: number;
}

/** One entry of the import queue. `remote` is the stored chat the file was downloaded from, if any. */
export interface PendingImport {
  readonly file: ArchiveFile;
  readonly remote: { readonly id: string } | null;
}

/** Everything a view reads; a fresh object after every change, so identity tells views when to redraw. */
export interface ChatLibraryState {
  readonly chats: readonly ChatRecord[];
  readonly activeId: string | null;
  readonly job: ImportJob | null;
  /** One message for the user (shown prefixed by "⚠️ "), or null. */
  readonly error: string | null;
  /** By chat id, the date order a chat is being parsed again in, until the new parse replaces its record. */
  readonly pendingDateOrders: Readonly<Record<string, DateOrder>>;
}

const EMPTY_STATE: ChatLibraryState = { chats: [], activeId: null, job: null, error: null, pendingDateOrders: {} };

export interface ChatParser {
  /** Resolves once a chat text can be parsed. */
  ready(): Promise<void>;
}

/**
 * Where the cloud side plugs into imports; absent while the app runs locally (the shipped configuration).
 */
export interface ImportCloudLink {
  /** The stored chat that `pending` corresponds to: its `remote`, or a listed entry with the same name and size. */
  storedIdFor(pending: PendingImport): string | null;
  /** A chat imported without a stored counterpart while someone is signed in; the cloud side uploads it. */
  importedWithoutStoredCopy(record: ChatRecord): void;
}

export interface ChatLibraryDeps {
  /** Reads one archive; it may stop early once `signal` is aborted (the import was cancelled). */
  readArchive: (
    file: ArchiveFile,
    onProgress: (progress: ImportProgress) => void,
    signal: AbortSignal,
  ) => Promise<ExportArchive>;
  releaseMedia: (mediaMap: MediaMap) => void;
  parser: ChatParser;
  /** Monotonic clock in milliseconds. */
  now: () => number;
  newId: () => string;
  /**
   * Called with a chat's media references just before they are released, so the audio registry can stop and drop
   * its players first.
   */
  releasePlayers: (mediaRefs: readonly string[]) => void;
  cloud: ImportCloudLink | null;
  /** Runs `task` once what the page shows now has been painted (work a new chat can wait for). */
  afterPaint: (task: () => void) => void;
}

/** Name of the performance mark set when an imported chat's record is ready, just before it is shown. */
export const CHAT_READY_MARK = 'charlario:chat-ready';
/** Marks of the import's earlier steps, for the benchmarks' breakdown: the archive read, the parse done. */
export const ARCHIVE_READ_MARK = 'charlario:archive-read';
export const CHAT_PARSED_MARK = 'charlario:chat-parsed';

/** Minimum spacing of progress reports; the last report of an archive always goes through. */
export const PROGRESS_INTERVAL_MS = 80;

const defaultDeps: ChatLibraryDeps = {
  readArchive: (file, onProgress, signal) => readExportArchive(file, onProgress, signal),
  releaseMedia: releaseMediaMap,
  parser: { ready: initEngine },
  now: () => performance.now(),
  newId: () => crypto.randomUUID(),
  releasePlayers: () => undefined,
  cloud: null,
  afterPaint: (task) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(task, 0));
    else setTimeout(task, 0);
  },
};

const ZIP_TYPES = new Set(ZIP_MEDIA_TYPES);

/** True for a name ending in ".zip" (any case) or a ZIP media type; the contents are not looked at. */
export function isZipFile(file: { readonly name: string; readonly type: string }): boolean {
  return file.name.toLowerCase().endsWith('.zip') || ZIP_TYPES.has(file.type);
}

const NAMED_CHAT = new RegExp(`^(?:${NAMED_CHAT_PHRASE.source})\\s+(.+)$`, 'i');
const PLAIN_CHAT = /^_?chat$/i;

/** The person or group a chat text file names, else the archive's name for "_chat.txt", else the text's name. */
export function deriveChatTitle(txtFileName: string, fileName: string): string {
  const stem = txtFileName.replace(/\.txt$/i, '');
  const named = NAMED_CHAT.exec(stem);
  if (named) return named[1];
  if (PLAIN_CHAT.test(stem)) return fileName.replace(/\.zip$/i, '');
  return stem;
}

const tooLargeMessage = (name: string) => `«${name}» es demasiado grande para abrirlo`;

/** Thrown into the import of an archive when the person cancels it; never shown. */
class ImportCancelled extends Error {}

/**
 * State holder of the open chats. Views subscribe with `subscribe` (or the `useChatLibrary` hook) and read
 * `state`; all changes go through the named operations. Call `dispose` when the interface is torn down.
 */
export class ChatLibrary {
  private readonly deps: ChatLibraryDeps;
  private current: ChatLibraryState = EMPTY_STATE;
  private readonly listeners = new Set<() => void>();
  private readonly queue: PendingImport[] = [];
  private running = false;
  private lastProgressAt = 0;
  private disposed = false;
  /** Aborted by `cancelImport`: stops the archive being read now. */
  private runningImport: AbortController | null = null;
  /** Each open chat's "Vos sos" choice, by chat id; memory only, forgotten when the chat is closed. */
  private readonly meSenders = new Map<string, string>();
  /** Handles of records parsed again, disposed of once the new ones are on screen (see `retire`). */
  private readonly retired = new Set<ChatHandle>();
  /** Per chat, the latest re-parse asked for (see `setDateOrder`). */
  private readonly reorders = new Map<string, object>();

  constructor(deps: Partial<ChatLibraryDeps> = {}) {
    this.deps = { ...defaultDeps, ...deps };
  }

  get state(): ChatLibraryState {
    return this.current;
  }
  get chats(): readonly ChatRecord[] {
    return this.current.chats;
  }
  get activeId(): string | null {
    return this.current.activeId;
  }
  get job(): ImportJob | null {
    return this.current.job;
  }
  get error(): string | null {
    return this.current.error;
  }
  /** True while the queue is being worked through (the page's warm-up then stays out of the way). */
  get importing(): boolean {
    return this.running;
  }

  /** Registers `listener` for every change; returns the function that unregisters it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Puts a chat on screen; an id no open chat has falls back to the last chat. */
  setActiveId(id: string | null): void {
    this.update({ activeId: id });
  }

  clearError(): void {
    this.update({ error: null });
  }

  /** Sets the one message for the user (the cloud side reports failed downloads and deletions this way). */
  reportError(message: string): void {
    this.update({ error: message });
  }

  /** Queues the files in the given order (a FileList will do) and starts the queue. An empty list changes nothing. */
  addFiles(files: Iterable<ArchiveFile> | ArrayLike<ArchiveFile>): void {
    const list = Array.from(files);
    if (list.length === 0) return;
    this.enqueue(list.map((file) => ({ file, remote: null })));
  }

  /** Queues entries that may carry their stored chat (used by the cloud side to open downloads). */
  enqueue(entries: readonly PendingImport[]): void {
    if (entries.length === 0 || this.disposed) return;
    this.queue.push(...entries);
    void this.runImportQueue();
  }

  /**
   * Stops the archive being imported (`job`, the one shown when the person asked): whatever it made so far is
   * released, it leaves no record and no message, and the queue goes on with the next file. Does nothing while no
   * archive is being read, or when `job` is no longer the one under way.
   */
  cancelImport(job: ImportJob | null = this.current.job): void {
    // A click may land after the archive it meant has ended: it must not cancel the one taken up after it.
    const current = this.current.job;
    if (job === null || current === null || job.fileName !== current.fileName || job.queued !== current.queued) return;
    this.runningImport?.abort(new ImportCancelled());
  }

  /**
   * Who the person is in a chat ("" for nobody): their last choice while the chat is open, else, in a chat between
   * two people titled with one's name, the other one. "" for an id no open chat has.
   */
  meSenderOf(id: string): string {
    const chosen = this.meSenders.get(id);
    if (chosen !== undefined) return chosen;
    const record = this.current.chats.find((chat) => chat.id === id);
    return record ? guessMeSender(record.title, record.parsed.senders) : '';
  }

  /** Keeps the person's "Vos sos" choice for a chat for as long as it is open; an unknown id changes nothing. */
  chooseMeSender(id: string, sender: string): void {
    if (this.current.chats.some((chat) => chat.id === id)) this.meSenders.set(id, sender);
  }

  /** Closes a chat: its audio players are released, then its media and its parse. An unknown id changes nothing. */
  removeChat(id: string): void {
    const record = this.current.chats.find((chat) => chat.id === id);
    if (!record) return;
    this.releaseRecord(record);
    this.meSenders.delete(id);
    this.reorders.delete(id);
    this.update({
      chats: this.current.chats.filter((chat) => chat !== record),
      pendingDateOrders: withoutKey(this.current.pendingDateOrders, id),
    });
  }

  /**
   * Parses a chat again with `order` forced (also when it is the current one); id, title, media and cloud stay.
   * The parse goes in steps, the chat shown as it was until it ends; the last order asked for a chat wins.
   */
  async setDateOrder(id: string, order: DateOrder): Promise<void> {
    const record = this.current.chats.find((chat) => chat.id === id);
    if (!record) return;
    const asked = {};
    this.reorders.set(id, asked);
    this.update({ pendingDateOrders: { ...this.current.pendingDateOrders, [id]: order } });
    let handle: ChatHandle;
    try {
      handle = await record.chatText.parseInSteps(order);
    } catch (error) {
      this.endReorder(id, asked);
      // The chat stays as it was; only the new order could not be made.
      if (!isEngineMemoryError(error)) throw error;
      if (!this.disposed) this.update({ error: tooLargeMessage(record.fileName) });
      return;
    }
    // Closed, or asked in another order since: this parse is nobody's.
    const current = this.current.chats.find((chat) => chat.id === id);
    if (this.disposed || this.reorders.get(id) !== asked || !current) {
      handle.dispose();
      return;
    }
    const { parsed, searchIndex } = handle;
    this.endReorder(id, asked, { ...current, parsed, searchIndex, handle, dateOrder: order });
    this.prepareAfterPaint(searchIndex);
    this.retire(current.handle);
  }

  /** Ends the re-parse `asked` of chat `id`, if it is still the latest asked, with its new record if it made one. */
  private endReorder(id: string, asked: object, record?: ChatRecord): void {
    if (this.reorders.get(id) !== asked) return;
    this.reorders.delete(id);
    const pendingDateOrders = withoutKey(this.current.pendingDateOrders, id);
    this.update({ chats: record ? this.chatsWith(record) : this.current.chats, pendingDateOrders });
  }

  /** Replaces the open record with the same id, if the chat is still open (cloud status changes use this). */
  replaceRecord(record: ChatRecord): void {
    const chats = this.chatsWith(record);
    if (chats !== this.current.chats) this.update({ chats });
  }

  /** The open chats with `record` in place of the one with its id; the same list when no open chat has it. */
  private chatsWith(record: ChatRecord): readonly ChatRecord[] {
    const index = this.current.chats.findIndex((chat) => chat.id === record.id);
    if (index < 0) return this.current.chats;
    const chats = this.current.chats.slice();
    chats[index] = record;
    return chats;
  }

  /** Ends the library: every chat's players, media and parse are released. Later operations do nothing. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.queue.length = 0;
    for (const record of this.current.chats) this.releaseRecord(record);
    for (const handle of this.retired) handle.dispose();
    this.retired.clear();
    this.meSenders.clear();
    this.reorders.clear();
    this.current = EMPTY_STATE;
    this.listeners.clear();
  }

  /** Works through the queue one archive at a time; a call while a run is under way returns at once. */
  async runImportQueue(): Promise<void> {
    if (this.running) return;
    this.running = true;
    this.update({ error: null });
    const failures: string[] = [];
    try {
      while (this.queue.length > 0 && !this.disposed) {
        const pending = this.queue.shift()!;
        const { file } = pending;
        if (!isZipFile(file)) {
          failures.push(`«${file.name}» no es un .zip`);
          continue;
        }
        this.update({ job: { fileName: file.name, progress: null, queued: this.queue.length } });
        const controller = new AbortController();
        this.runningImport = controller;
        try {
          const already = await this.importOne(pending, controller.signal);
          if (already) failures.push(`«${file.name}» ya está abierto`);
        } catch (error) {
          if (controller.signal.aborted) continue;
          failures.push(error instanceof Error && error.message ? error.message : String(error));
        } finally {
          this.runningImport = null;
        }
      }
    } finally {
      this.running = false;
      if (!this.disposed) {
        this.update(failures.length > 0 ? { job: null, error: failures.join(' · ') } : { job: null });
      }
    }
  }

  /** Imports one archive; true when it was already open, which puts that chat on screen instead. */
  private async importOne(pending: PendingImport, signal: AbortSignal): Promise<boolean> {
    const { file } = pending;
    let archive: ExportArchive;
    try {
      archive = await untilAborted(
        this.deps.readArchive(file, (progress) => this.reportProgress(progress), signal),
        signal,
        (late) => this.deps.releaseMedia(late.mediaMap),
      );
      performance.mark(ARCHIVE_READ_MARK);
    } catch (error) {
      throw isEngineMemoryError(error) ? new Error(tooLargeMessage(file.name)) : error;
    }
    const openCopy = this.openCopyOf(file, archive.chatText);
    if (openCopy) {
      this.deps.releaseMedia(archive.mediaMap);
      this.update({ activeId: openCopy.id });
      return true;
    }
    let record: ChatRecord;
    try {
      let handle: ChatHandle;
      try {
        await this.deps.parser.ready();
        handle = await archive.chatText.parseInSteps(undefined, signal);
        if (signal.aborted) handle.dispose(); // cancelled as its last step ran
        signal.throwIfAborted();
      } catch (error) {
        throw isEngineMemoryError(error) ? new Error(tooLargeMessage(file.name)) : error;
      }
      performance.mark(CHAT_PARSED_MARK);
      const { parsed, searchIndex } = handle;
      if (parsed.messages.length === 0) {
        handle.dispose();
        throw new Error(`«${file.name}»: no encontré mensajes en el .txt`);
      }
      const storedId = this.deps.cloud?.storedIdFor(pending) ?? null;
      record = {
        id: this.deps.newId(),
        fileName: file.name,
        txtFileName: archive.txtFileName,
        title: deriveChatTitle(archive.txtFileName, file.name),
        chatText: archive.chatText,
        parsed,
        searchIndex,
        handle,
        mediaMap: archive.mediaMap,
        dateOrder: parsed.detectedDateOrder,
        file,
        cloud: storedId === null ? null : { id: storedId, status: 'synced', progress: 1 },
      };
      if (this.disposed) {
        handle.dispose();
        throw new Error('la biblioteca se cerró durante la importación');
      }
    } catch (error) {
      this.deps.releaseMedia(archive.mediaMap);
      throw error;
    }
    // A user timing mark (nothing leaves the page): benchmarks measure from here to the chat on screen.
    performance.mark(CHAT_READY_MARK);
    this.update({ chats: [...this.current.chats, record], activeId: record.id });
    this.prepareAfterPaint(record.searchIndex);
    if (record.cloud === null) this.deps.cloud?.importedWithoutStoredCopy(record);
    return false;
  }

  /**
   * The open chat imported from the same archive: same file name and size, and the same chat text. The texts are
   * decoded only for a chat whose name and size match; one that cannot be decoded is no copy (its parse will say why).
   */
  private openCopyOf(file: ArchiveFile, chatText: ChatTextSource): ChatRecord | undefined {
    const sameFile = this.current.chats.filter((chat) => chat.fileName === file.name && chat.file.size === file.size);
    if (sameFile.length === 0) return undefined;
    // The same archive dropped again has the same entry bytes: a long chat's text is then never inflated and
    // decoded twice (seconds, and a string of its whole length, for a chat of hundreds of megabytes).
    const bytes = chatText.entryBytes;
    const same = bytes && sameFile.find((chat) => sameBytes(chat.chatText.entryBytes, bytes));
    if (same) return same;
    try {
      const text = chatText.decode();
      return sameFile.find((chat) => chat.chatText.decode() === text);
    } catch {
      return undefined;
    }
  }

  // The index of a chat just shown is built once it is on screen (a search before that builds it at once).
  private prepareAfterPaint(index: MessageSearchIndex): void {
    if (index.prepare) this.deps.afterPaint(() => index.prepare?.());
  }

  /**
   * Disposes of the handle of a replaced record once the page has drawn its successor: the chat's view stays and
   * swaps the rows as it draws the new record, reading the old ones (which message is at the top) on the way.
   */
  private retire(handle: ChatHandle): void {
    this.retired.add(handle);
    this.deps.afterPaint(() => {
      if (this.retired.delete(handle)) handle.dispose();
    });
  }

  private reportProgress(progress: ImportProgress): void {
    const now = this.deps.now();
    if (progress.loadedFiles !== progress.totalFiles && now - this.lastProgressAt < PROGRESS_INTERVAL_MS) return;
    this.lastProgressAt = now;
    const job = this.current.job;
    if (job && !this.disposed) this.update({ job: { ...job, progress } });
  }

  private releaseRecord(record: ChatRecord): void {
    this.deps.releasePlayers(record.mediaMap.urls());
    this.deps.releaseMedia(record.mediaMap);
    record.handle.dispose();
  }

  /** Applies a change, then the active-chat rule, then tells the listeners. */
  private update(change: Partial<ChatLibraryState>): void {
    if (this.disposed) return;
    const next = { ...this.current, ...change };
    if (next.activeId === null || !next.chats.some((chat) => chat.id === next.activeId)) {
      next.activeId = next.chats.length > 0 ? next.chats[next.chats.length - 1].id : null;
    }
    this.current = next;
    for (const listener of [...this.listeners]) listener();
  }
}

/** `record` without `key` (the same object when it has no such key). */
function withoutKey<T>(record: Readonly<Record<string, T>>, key: string): Readonly<Record<string, T>> {
  if (!(key in record)) return record;
  const { [key]: _dropped, ...rest } = record;
  return rest;
}

/** True when `a` holds exactly the bytes of `b`. */
function sameBytes(a: Uint8Array | undefined, b: Uint8Array): boolean {
  if (a === b) return true;
  if (a === undefined || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * `work`, or a rejection with the abort's reason as soon as `signal` is aborted; what `work` yields after that is
 * handed to `release`, so a reader that finishes late leaves nothing behind.
 */
function untilAborted<T>(work: Promise<T>, signal: AbortSignal, release: (late: T) => void): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(signal.reason);
    if (signal.aborted) onAbort();
    else signal.addEventListener('abort', onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        if (signal.aborted) release(value);
        else resolve(value);
      },
      (error) => {
        signal.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}
