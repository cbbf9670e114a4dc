// Opens a chat export archive: finds the chat text, decodes it, and turns every other entry into a media reference.
import { BlobReader, BlobWriter, Reader, Uint8ArrayWriter, ZipReader } from '@zip.js/zip.js';
import type { Entry, FileEntry } from '@zip.js/zip.js';
import { fetchRange, isBridgedFile } from './archiveFile';
import type { ArchiveFile } from './archiveFile';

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
  readonly chatText: string;
  /** Base name of the chat text entry. */
  readonly txtFileName: string;
  readonly mediaMap: MediaMap;
}

/** Media type by lower-cased extension; any other extension gives a Blob without a type. */
export const MEDIA_MIME_TYPES: Readonly<Record<string, string>> = Object.freeze({
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  gif: 'image/gif',
  webp: 'image/webp',
  heic: 'image/heic',
  mp4: 'video/mp4',
  m4v: 'video/mp4',
  mov: 'video/quicktime',
  '3gp': 'video/3gpp',
  webm: 'video/webm',
  opus: 'audio/ogg',
  ogg: 'audio/ogg',
  oga: 'audio/ogg',
  mp3: 'audio/mpeg',
  m4a: 'audio/mp4',
  aac: 'audio/aac',
  wav: 'audio/wav',
  amr: 'audio/amr',
  pdf: 'application/pdf',
  vcf: 'text/vcard',
});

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
const NAMED_CHAT_FILE = /chat de whatsapp con|whatsapp chat with/i;

/**
 * The entry holding the chat text among `entries` (directories and "__MACOSX" paths already left out):
 * a "_chat.txt" at the root or in any folder, else a ".txt" whose path names the chat, else the first ".txt".
 * Undefined when no path ends in ".txt".
 */
export function pickChatTextEntry<T extends { readonly filename: string }>(entries: readonly T[]): T | undefined {
  const candidates = entries.filter((entry) => entry.filename.toLowerCase().endsWith('.txt'));
  return (
    candidates.find((entry) => CHAT_FILE_NAME.test(entry.filename)) ??
    candidates.find((entry) => NAMED_CHAT_FILE.test(entry.filename)) ??
    candidates[0]
  );
}

/** Revokes every reference of the map and empties it. */
export function releaseMediaMap(mediaMap: MediaMap): void {
  for (const url of mediaMap.values()) URL.revokeObjectURL(url);
  mediaMap.clear();
}

// Native DecompressionStream where the platform has one; no workers, since they would be started from blob URLs
// and the page's script thread only waits on the streams anyway.
const ZIP_OPTIONS = { useWebWorkers: false, useCompressionStream: true } as const;

/**
 * Reads the archive lazily: only the central directory and then one entry at a time are fetched, so a large
 * archive is never copied into memory whole. Media entries are inflated one after another into Blobs; `onProgress`
 * runs after each. On any failure every reference made so far is released before the error propagates.
 */
export async function readExportArchive(
  file: ArchiveFile,
  onProgress?: (progress: ImportProgress) => void,
): Promise<ExportArchive> {
  const zip = new ZipReader(readerFor(file), ZIP_OPTIONS);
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
    try {
      const chatText = decodeChatText(await chatEntry.getData(new Uint8ArrayWriter()));
      const mediaEntries = files.filter((entry) => entry !== chatEntry);
      const totalFiles = mediaEntries.length;
      let loadedFiles = 0;
      for (const entry of mediaEntries) {
        const key = baseName(entry.filename);
        const blob = await entry.getData(new BlobWriter(MEDIA_MIME_TYPES[extensionOf(key)]));
        const replaced = mediaMap.get(key);
        if (replaced !== undefined) URL.revokeObjectURL(replaced);
        mediaMap.set(key, URL.createObjectURL(blob));
        loadedFiles += 1;
        onProgress?.({ loadedFiles, totalFiles, currentFile: key });
      }
      return { chatText, txtFileName: baseName(chatEntry.filename), mediaMap };
    } catch (error) {
      releaseMediaMap(mediaMap);
      throw error instanceof Error && error.message ? error : new Error(reasonOf(error));
    }
  } finally {
    await zip.close().catch(() => undefined);
  }
}

// Malformed sequences become U+FFFD; a leading byte-order mark is kept (the parser deletes it), which Blob.text()
// and a default TextDecoder would strip.
const UTF8 = new TextDecoder('utf-8', { ignoreBOM: true });

function decodeChatText(bytes: Uint8Array): string {
  return UTF8.decode(bytes);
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
    let remaining = Math.max(0, Math.min(options.size ?? this.size - offset, this.size - offset));
    const url = this.url;
    let body: ReadableStreamDefaultReader<Uint8Array> | undefined;
    return new ReadableStream<Uint8Array>({
      async pull(controller) {
        if (remaining === 0) {
          controller.close();
          return;
        }
        if (!body) {
          const response = await fetch(url, { headers: { Range: `bytes=${offset}-${offset + remaining - 1}` } });
          if (response.status !== 206 || !response.body) {
            throw new Error(`el archivo dejó de estar disponible (${response.status})`);
          }
          body = response.body.getReader();
        }
        const { done, value } = await body.read();
        if (done) throw new Error('el archivo terminó antes de lo esperado');
        const chunk = value.length > remaining ? value.subarray(0, remaining) : value;
        remaining -= chunk.length;
        controller.enqueue(chunk);
        if (remaining === 0) {
          controller.close();
          await body.cancel().catch(() => undefined);
        }
      },
      async cancel(reason) {
        await body?.cancel(reason).catch(() => undefined);
      },
    });
  }
}
