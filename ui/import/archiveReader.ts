// Opens a chat export archive: finds the chat text, decodes it, and turns every other entry into a media reference.
import { BlobReader, BlobWriter, Reader, Uint8ArrayWriter, ZipReader } from '@zip.js/zip.js';
import type { Entry, FileEntry } from '@zip.js/zip.js';
import { byteSourceOf, fetchRange, isBridgedFile, rangeStream } from './archiveFile';
import type { ArchiveFile, ByteSource } from './archiveFile';
import { NAMED_CHAT_PHRASE } from './exportNames';
import { EngineChatBytes } from '../engine/engineChatBytes';
import { DeflatedChatText } from '../engine/deflatedChatText';

/**
 * Attachment base file name (exact, case-sensitive) to a media reference: an object URL of an in-memory Blob,
 * usable as image/audio/video source, download link and text source. The map owns its references.
 */
export type MediaMap = Map<string, string>;

/** What the progress callback receives after every media entry. */
export interface ImportProgress {
  /** Media entries read so far. */
  readonly loadedFiles: number;
  /** Media entries of the archive; the chat text entry is not counted. */
  readonly totalFiles: number;
  /** Base name of the entry just read. */
  readonly currentFile: string;
}

export interface ExportArchive {
  /** The decoded chat text (malformed UTF-8 as U+FFFD, a leading byte-order mark kept). */
  readonly chatText: string;
  /**
   * The chat text entry's bytes as inflated, when the reader has them: the parser reads these directly, and
   * `chatText` is then decoded from them only when first asked for. Bytes gathered in the engine hold one
   * reference for the archive, which its holder gives back (`releaseChatBytes`) once a parse holds its own;
   * a deflated entry read for the engine stays deflated until the parse inflates it there.
   */
  readonly chatBytes?: ChatBytes;
  /** Base name of the chat text entry. */
  readonly txtFileName: string;
  readonly mediaMap: MediaMap;
}

/**
 * Media type by lower-cased extension; any other extension gives a Blob without a type. A Map, so that a name
 * such as "x.constructor" or "x.__proto__" finds nothing rather than an object's inherited member.
 */
export const MEDIA_MIME_TYPES: ReadonlyMap<string, string> = new Map([
  ['jpg', 'image/jpeg'],
  ['jpeg', 'image/jpeg'],
  ['png', 'image/png'],
  ['gif', 'image/gif'],
  ['webp', 'image/webp'],
  ['heic', 'image/heic'],
  ['mp4', 'video/mp4'],
  ['m4v', 'video/mp4'],
  ['mov', 'video/quicktime'],
  ['3gp', 'video/3gpp'],
  ['webm', 'video/webm'],
  ['opus', 'audio/ogg'],
  ['ogg', 'audio/ogg'],
  ['oga', 'audio/ogg'],
  ['mp3', 'audio/mpeg'],
  ['m4a', 'audio/mp4'],
  ['aac', 'audio/aac'],
  ['wav', 'audio/wav'],
  ['amr', 'audio/amr'],
  ['pdf', 'application/pdf'],
  ['vcf', 'text/vcard'],
]);

export const NO_CHAT_TEXT_MESSAGE =
  'El .zip no contiene el .txt del chat. Exportalo desde WhatsApp con «Exportar chat».';

/** The text after the last "/", or the whole path. Only "/" separates folders. */
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The text after the last ".", lower-cased; a name without "." is its own extension. */
export function extensionOf(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

const CHAT_FILE_NAME = /(^|\/)_chat\.txt$/i;

/**
 * The entry holding the chat text among `entries` (directories and "__MACOSX" paths already left out):
 * a "_chat.txt" at the root or in any folder, else a ".txt" whose path names the chat, else the first ".txt".
 * Undefined when no path ends in ".txt".
 */
export function pickChatTextEntry<T extends { readonly filename: string }>(entries: readonly T[]): T | undefined {
  const candidates = entries.filter((entry) => entry.filename.toLowerCase().endsWith('.txt'));
  return (
    candidates.find((entry) => CHAT_FILE_NAME.test(entry.filename)) ??
    candidates.find((entry) => NAMED_CHAT_PHRASE.test(entry.filename)) ??
    candidates[0]
  );
}

/** Revokes every reference of the map and empties it. */
export function releaseMediaMap(mediaMap: MediaMap): void {
  for (const url of mediaMap.values()) URL.revokeObjectURL(url);
  mediaMap.clear();
}

// Native DecompressionStream where the platform has one; no workers, since they would be started from blob URLs
// and the page's script thread only waits on the streams anyway. Entry paths such as "../x", "/x" or "C:x" are
// read like any other: nothing is ever written to disk and media are keyed by base name, so the library's
// refusal of such archives would only turn readable exports away.
const ZIP_OPTIONS = { useWebWorkers: false, useCompressionStream: true, filenameValidation: 'tolerant' } as const;

/** Where the chat text's bytes are gathered: in the page, or for the engine (which must be started first). */
export type ChatBytesPlace = 'page' | 'engine';

/** A chat text entry's bytes as the reader keeps them. */
export type ChatBytes = Uint8Array | EngineChatBytes | DeflatedChatText;

/**
 * Reads the archive lazily: only the central directory and then one entry at a time are fetched, so a large
 * archive is never copied into memory whole. Media entries are inflated one after another into Blobs; `onProgress`
 * runs after each. On any failure every reference made so far is released before the error propagates.
 */
export async function readExportArchive(
  file: ArchiveFile,
  onProgress?: (progress: ImportProgress) => void,
  chatBytesPlace: ChatBytesPlace = 'page',
): Promise<ExportArchive> {
  const zip = new ZipReader(readerFor(file), ZIP_OPTIONS);
  const source = byteSourceOf(file);
  try {
    let entries: Entry[];
    try {
      entries = await zip.getEntries();
    } catch (error) {
      throw new Error(`No pude leer el .zip (¿está dañado?): ${reasonOf(error)}`);
    }
    const files = entries.filter(
      (entry): entry is FileEntry => !entry.directory && !entry.filename.startsWith('__MACOSX'),
    );
    const chatEntry = pickChatTextEntry(files);
    if (!chatEntry) throw new Error(NO_CHAT_TEXT_MESSAGE);

    const mediaMap: MediaMap = new Map();
    let chatBytes: ChatBytes | undefined;
    try {
      chatBytes = await readEntryBytes(chatEntry, source, chatBytesPlace);
      const mediaEntries = files.filter((entry) => entry !== chatEntry);
      const totalFiles = mediaEntries.length;
      let loadedFiles = 0;
      for (const entry of mediaEntries) {
        const key = baseName(entry.filename);
        const blob = await readEntryBlob(entry, source, MEDIA_MIME_TYPES.get(extensionOf(key)));
        const replaced = mediaMap.get(key);
        if (replaced !== undefined) URL.revokeObjectURL(replaced);
        mediaMap.set(key, URL.createObjectURL(blob));
        loadedFiles += 1;
        onProgress?.({ loadedFiles, totalFiles, currentFile: key });
      }
      let chatText: string | undefined;
      const bytes = chatBytes;
      return {
        get chatText() {
          return (chatText ??= decodeChatBytes(bytes));
        },
        chatBytes: bytes,
        txtFileName: baseName(chatEntry.filename),
        mediaMap,
      };
    } catch (error) {
      releaseMediaMap(mediaMap);
      releaseChatBytes(chatBytes);
      throw error instanceof Error && error.message ? error : new Error(reasonOf(error));
    }
  } finally {
    await zip.close().catch(() => undefined);
  }
}

const STORED = 0;
const DEFLATED = 8;
const LOCAL_HEADER_SIZE = 30;
const LOCAL_HEADER_SIGNATURE = 0x04034b50;

const nativeInflate = (() => {
  try {
    new DecompressionStream('deflate-raw');
    return true;
  } catch {
    return false;
  }
})();

/**
 * The entry's uncompressed bytes as a stream, or null when the library must decode it (other methods, encryption,
 * no native inflater). The library's own pipeline costs about twice the bare inflate on large media, so the
 * common stored and deflated entries go straight from the file through the platform's DecompressionStream.
 */
async function nativeEntryStream(entry: FileEntry, source: ByteSource): Promise<ReadableStream<Uint8Array> | null> {
  const method = entry.compressionMethod;
  if (!nativeInflate || entry.encrypted || (method !== STORED && method !== DEFLATED)) return null;
  const raw = source.stream(await entryDataStart(entry, source), entry.compressedSize);
  return method === STORED
    ? raw
    : raw.pipeThrough(new DecompressionStream('deflate-raw') as ReadableWritablePair<Uint8Array, Uint8Array>);
}

/** Where the entry's data starts: after its local header, whose name and extra field may differ from the directory's. */
async function entryDataStart(entry: FileEntry, source: ByteSource): Promise<number> {
  const header = await source.read(entry.offset, LOCAL_HEADER_SIZE);
  const view = new DataView(header.buffer, header.byteOffset, header.byteLength);
  if (header.length < LOCAL_HEADER_SIZE || view.getUint32(0, true) !== LOCAL_HEADER_SIGNATURE) {
    throw new Error(`No encontré los datos de «${entry.filename}» en el .zip`);
  }
  return entry.offset + LOCAL_HEADER_SIZE + view.getUint16(26, true) + view.getUint16(28, true);
}

/**
 * Passes `stream` through unchanged but keeps its error: a Response fed by a failing stream rejects with a bare
 * "Failed to fetch", and the inflater's own message is what the user should see.
 */
function keepingErrors(stream: ReadableStream<Uint8Array>): { stream: ReadableStream<Uint8Array>; failure: () => unknown } {
  const reader = stream.getReader();
  let failure: unknown;
  return {
    stream: new ReadableStream<Uint8Array>({
      async pull(controller) {
        try {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        } catch (error) {
          failure = error;
          controller.error(error);
        }
      },
      cancel: (reason) => reader.cancel(reason),
    }),
    failure: () => failure,
  };
}

async function readEntryBlob(entry: FileEntry, source: ByteSource, type: string | undefined): Promise<Blob> {
  const native = await nativeEntryStream(entry, source);
  if (!native) return entry.getData(new BlobWriter(type));
  const guarded = keepingErrors(native);
  let blob: Blob;
  try {
    // Response.blob() hands the bytes to the platform's blob store as they arrive, without gathering them here.
    blob = await new Response(guarded.stream).blob();
  } catch (error) {
    throw guarded.failure() ?? error;
  }
  return type ? blob.slice(0, blob.size, type) : blob;
}

/**
 * A deflated entry kept as it is, for the engine to inflate into its own memory when the text is parsed: several
 * times faster than the platform's stream in the desktop app's web view, without a chunk of garbage for every
 * 64 KiB of text, and only a fraction of the text's size while the chat is open.
 */
async function deflatedText(entry: FileEntry, source: ByteSource): Promise<DeflatedChatText> {
  const name = baseName(entry.filename);
  const compressed = await source.read(await entryDataStart(entry, source), entry.compressedSize);
  if (compressed.length < entry.compressedSize) throw new Error(`«${name}» está cortado en el .zip`);
  // The directory's size is a first reservation only: a lying header must not cut the text.
  return new DeflatedChatText(compressed, Math.min(entry.uncompressedSize, entry.compressedSize * 1032 + 1024), name);
}

/** Gives back the archive's reference to chat bytes gathered in the engine; bytes of the page need nothing. */
export function releaseChatBytes(bytes: ChatBytes | undefined): void {
  if (bytes instanceof EngineChatBytes) bytes.release();
}

/** The entry's bytes in one block; gathered by hand, which costs a third of what Response.arrayBuffer() does. */
async function readEntryBytes(entry: FileEntry, source: ByteSource, place: ChatBytesPlace): Promise<ChatBytes> {
  if (place === 'engine' && entry.compressionMethod === DEFLATED && !entry.encrypted) return deflatedText(entry, source);
  const native = await nativeEntryStream(entry, source);
  if (!native) {
    const bytes = await entry.getData(new Uint8ArrayWriter());
    if (place === 'page') return bytes;
    const inEngine = new EngineChatBytes(bytes.length);
    inEngine.append(bytes);
    return inEngine;
  }
  // Deflate expands at most about 1032:1, so a larger claimed size is a damaged header, not a reason to allocate it.
  const bound = entry.compressionMethod === STORED ? entry.compressedSize : entry.compressedSize * 1032 + 1024;
  const expected = Math.min(entry.uncompressedSize, bound);
  const reader = native.getReader();
  if (place === 'engine') {
    const inEngine = new EngineChatBytes(expected);
    try {
      for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) inEngine.append(chunk.value);
    } catch (error) {
      inEngine.release();
      throw error;
    }
    return inEngine;
  }
  let buffer = new Uint8Array(expected);
  let length = 0;
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
    // The directory's size is a hint only: a lying header must not cut the text.
    if (length + chunk.value.length > buffer.length) {
      const grown = new Uint8Array(Math.max(buffer.length * 2, length + chunk.value.length));
      grown.set(buffer.subarray(0, length));
      buffer = grown;
    }
    buffer.set(chunk.value, length);
    length += chunk.value.length;
  }
  // The bytes are kept with the chat: hold exactly them, not the spare room of a grown buffer.
  return length === buffer.length ? buffer : buffer.slice(0, length);
}

// Malformed sequences become U+FFFD; a leading byte-order mark is kept (the parser deletes it), which Blob.text()
// and a default TextDecoder would strip.
const UTF8 = new TextDecoder('utf-8', { ignoreBOM: true });

/** A chat text entry's bytes as text: malformed UTF-8 as U+FFFD, a leading byte-order mark kept. */
export function decodeChatText(bytes: Uint8Array): string {
  return UTF8.decode(bytes);
}

function decodeChatBytes(bytes: ChatBytes): string {
  if (bytes instanceof Uint8Array) return decodeChatText(bytes);
  if (bytes instanceof EngineChatBytes) return decodeChatText(bytes.view());
  const inflated = bytes.inflate();
  try {
    return decodeChatText(inflated.view());
  } finally {
    inflated.release();
  }
}

function reasonOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}

function readerFor(file: ArchiveFile): Reader<unknown> {
  return isBridgedFile(file) ? new RangeRequestReader(file.url, file.size) : new BlobReader(file);
}

/**
 * Reads a bridged file through Range requests. The size is known from the drop, so no probing request is needed;
 * an entry's data is streamed from one request rather than fetched chunk by chunk.
 */
class RangeRequestReader extends Reader<string> {
  constructor(
    private readonly url: string,
    size: number,
  ) {
    super(url);
    this.size = size;
  }

  override readUint8Array(index: number, length: number): Promise<Uint8Array> {
    return fetchRange(this.url, index, Math.min(length, this.size - index));
  }

  override createReadable(options: { offset?: number; size?: number } = {}): ReadableStream<Uint8Array> {
    const offset = options.offset ?? 0;
    return rangeStream(this.url, offset, Math.min(options.size ?? this.size - offset, this.size - offset));
  }
}
