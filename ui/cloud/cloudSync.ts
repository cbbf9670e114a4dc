// The cloud side of the chat library: the stored chats of the signed-in person, matching imports to them, the
// upload chain, and opening or deleting stored chats. It plugs into the library's import through ImportCloudLink.
import type { ArchiveFile } from '../import/archiveFile';
import type { ChatRecord, CloudState, ImportCloudLink, PendingImport } from '../import/chatLibrary';
import * as api from './api';
import type { CloudChatEntry, Session } from './types';

/** What the cloud side needs of the chat library. */
export interface LibraryPort {
  readonly chats: readonly ChatRecord[];
  setActiveId(id: string | null): void;
  /** Queues downloaded archives with the stored chat they came from, and starts the queue. */
  enqueue(entries: readonly PendingImport[]): void;
  /** Replaces the open record with the same id; a closed chat is left alone. */
  replaceRecord(record: ChatRecord): void;
  /** Sets the library's one message for the user. */
  reportError(message: string): void;
}

export interface CloudSyncState {
  /** The signed-in person's stored chats; null without a session and until the first list arrives. */
  readonly remote: readonly CloudChatEntry[] | null;
  /** Ids of stored chats whose download runs now. */
  readonly downloading: ReadonlySet<string>;
}

export interface CloudSyncDeps {
  listCloudChats: typeof api.listCloudChats;
  uploadChat: typeof api.uploadChat;
  downloadCloudArchive: typeof api.downloadCloudArchive;
  deleteCloudChat: typeof api.deleteCloudChat;
}

const defaultDeps: CloudSyncDeps = {
  listCloudChats: api.listCloudChats,
  uploadChat: api.uploadChat,
  downloadCloudArchive: api.downloadCloudArchive,
  deleteCloudChat: api.deleteCloudChat,
};

const messageOf = (error: unknown) => (error instanceof Error && error.message ? error.message : String(error));

export class CloudSync implements ImportCloudLink {
  private readonly deps: CloudSyncDeps;
  private library: LibraryPort | null = null;
  private session: Session | null = null;
  private current: CloudSyncState = { remote: null, downloading: new Set() };
  private readonly listeners = new Set<() => void>();
  private chain: Promise<void> = Promise.resolve();
  /** Bumped with every session change, so a list that answers late is dropped. */
  private generation = 0;

  constructor(deps: Partial<CloudSyncDeps> = {}) {
    this.deps = { ...defaultDeps, ...deps };
  }

  /** Connects the library this side works for (made after this object, as the library takes it as its link). */
  attach(library: LibraryPort): void {
    this.library = library;
  }

  get state(): CloudSyncState {
    return this.current;
  }
  get remote(): readonly CloudChatEntry[] | null {
    return this.current.remote;
  }
  get downloading(): ReadonlySet<string> {
    return this.current.downloading;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The current session, or null. A new session lists its stored chats; none forgets them. */
  setSession(session: Session | null): void {
    if (session === this.session) return;
    this.session = session;
    const generation = ++this.generation;
    this.update({ remote: null });
    if (!session) return;
    this.deps.listCloudChats(session.token).then(
      (chats) => generation === this.generation && this.update({ remote: chats }),
      // A failed list shows as an empty one; nothing is reported.
      () => generation === this.generation && this.update({ remote: [] }),
    );
  }

  storedIdFor(pending: PendingImport): string | null {
    if (pending.remote) return pending.remote.id;
    if (!this.session) return null;
    const { name, size } = pending.file;
    return this.current.remote?.find((entry) => entry.fileName === name && entry.sizeBytes === size)?.id ?? null;
  }

  importedWithoutStoredCopy(record: ChatRecord): void {
    this.scheduleUpload(record.id, record.file, record.title, record.parsed.messages.length);
  }

  /** Puts an upload on the chain with the token of now; its badge shows 0 % until its turn comes. */
  scheduleUpload(chatId: string, file: ArchiveFile, title: string, messageCount: number): void {
    const session = this.session;
    if (!session) return;
    this.setCloudState(chatId, { id: '', status: 'uploading', progress: 0 });
    const { token } = session;
    this.chain = this.chain.then(async () => {
      try {
        const entry = await this.deps.uploadChat(token, file, title, messageCount, (progress) => {
          // The report of 1 comes with the final answer, which turns the badge to "synced" at once; drawn on its
          // own it would flash "100 %" for a frame.
          if (progress < 1) this.setCloudState(chatId, { id: '', status: 'uploading', progress });
        });
        // Only into the list of the session it was made for: after a sign-out the list stays gone.
        if (this.session?.token === token) this.update({ remote: [...(this.current.remote ?? []), entry] });
        this.setCloudState(chatId, { id: entry.id, status: 'synced', progress: 1 });
      } catch (error) {
        this.setCloudState(chatId, { id: '', status: 'error', progress: 0, error: messageOf(error) });
      }
    });
  }

  /** Uploads a chat again if its last upload failed (and someone is signed in). */
  retryUpload(chatId: string): void {
    const chat = this.library?.chats.find((record) => record.id === chatId);
    if (chat?.cloud?.status !== 'error') return;
    this.scheduleUpload(chat.id, chat.file, chat.title, chat.parsed.messages.length);
  }

  /** Selects the open copy of a stored chat, or downloads it and queues it for import. */
  async openRemote(entry: CloudChatEntry): Promise<void> {
    const session = this.session;
    const library = this.library;
    if (!session || !library) return;
    const open = library.chats.find((chat) => chat.cloud?.id === entry.id);
    if (open) {
      library.setActiveId(open.id);
      return;
    }
    if (this.current.downloading.has(entry.id)) return;
    this.setDownloading(entry.id, true);
    try {
      const bytes = await this.deps.downloadCloudArchive(session.token, entry);
      const file = new File([bytes as BlobPart], entry.fileName, { type: 'application/zip' });
      library.enqueue([{ file, remote: entry }]);
    } catch (error) {
      library.reportError(messageOf(error));
    } finally {
      this.setDownloading(entry.id, false);
    }
  }

  /** Deletes a stored chat at the service, then forgets it here. */
  async deleteRemote(entry: CloudChatEntry): Promise<void> {
    const session = this.session;
    if (!session) return;
    try {
      await this.deps.deleteCloudChat(session.token, entry.ownerSub, entry.id);
      this.removeRemoteEntry(entry.id);
    } catch (error) {
      this.library?.reportError(messageOf(error));
    }
  }

  /** Forgets a stored chat here without telling the service; open copies lose their cloud status. */
  removeRemoteEntry(id: string): void {
    const { remote } = this.current;
    if (remote) this.update({ remote: remote.filter((entry) => entry.id !== id) });
    for (const chat of this.library?.chats ?? []) {
      if (chat.cloud?.id === id) this.setCloudState(chat.id, null);
    }
  }

  /** Replaces the cloud status of an open chat; a chat closed meanwhile is not found and nothing happens. */
  setCloudState(chatId: string, cloud: CloudState | null): void {
    const chat = this.library?.chats.find((record) => record.id === chatId);
    if (chat) this.library!.replaceRecord({ ...chat, cloud });
  }

  private setDownloading(id: string, on: boolean): void {
    const downloading = new Set(this.current.downloading);
    if (on) downloading.add(id);
    else downloading.delete(id);
    this.update({ downloading });
  }

  private update(change: Partial<CloudSyncState>): void {
    this.current = { ...this.current, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
