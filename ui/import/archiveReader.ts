// Opens a chat export archive: finds the chat text, decodes it, and turns every other entry into a media reference.
import { byteSourceOf } from './archiveFile';
import type { ArchiveFile, ByteSource } from './archiveFile';
import { archiveMedia } from './archiveMedia';
import type { MediaMap } from './archiveMedia';
import { NAMED_CHAT_PHRASE } from './exportNames';
import { baseName } from './mediaNames';
import { ENTRY_IS_FOLDER, LOCAL_HEADER_SIZE, readZipDirectory, zipEntryAt } from './zipDirectory';
import type { ZipDirectory, ZipEntry } from './zipDirectory';
import { DeflatedChatText } from '../engine/deflatedChatText';
import { EngineMemoryError } from '../engine/engineMemoryError';
import { CHECKED_INFLATE_BYTES, chatTextSource, MAX_CHAT_TEXT_BYTES } from '../engine/chatTextSource';
import { checkInflatedLength } from './platformInflate';
import type { ChatTextSource } from '../engine/chatTextSource';

export type { MediaMap, MediaRef } from './archiveMedia';
export { MEDIA_MIME_TYPES, baseName, extensionOf } from './mediaNames';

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
  /** The chat text entry, kept as the archive holds it (deflated or stored) and decoded or parsed when asked. */
  readonly chatText: ChatTextSource;
  /** Base name of the chat text entry. */
  readonly txtFileName: string;
  /** Every other entry, read only when a view opens it. */
  readonly mediaMap: MediaMap;
}

export const NO_CHAT_TEXT_MESSAGE =
  'El .zip no contiene el .txt del chat. Exportalo desde WhatsApp con «Exportar chat».';

const CHAT_FILE_NAME = /(^|\/)_chat\.txt$/i;

/**
 * The entry holding the chat text among `entries` (directories and "__MACOSX" paths already left out):
 * a "_chat.txt" at the root or in any folder, else a ".txt" whose path names the chat, else the first ".txt".
 * Undefined when no path ends in ".txt".
 */
export function pickChatTextEntry<T extends { readonly filename: string }>(entries: readonly T[]): T | undefined {
  const at = chatTextPosition(entries.length, (i) => entries[i].filename);
  return at < 0 ? undefined : entries[at];
}

/** The position among `count` paths of the chat text's, by the rules of `pickChatTextEntry`; -1 when none. */
function chatTextPosition(count: number, pathAt: (position: number) => string): number {
  let named = -1;
  let first = -1;
  for (let i = 0; i < count; i += 1) {
    const path = pathAt(i);
    if (!path.toLowerCase().endsWith('.txt')) continue;
    if (CHAT_FILE_NAME.test(path)) return i;
    if (named < 0 && NAMED_CHAT_PHRASE.test(path)) named = i;
    if (first < 0) first = i;
  }
  return named >= 0 ? named : first;
}

/** Lets go of every address the map handed out and empties it. */
export function releaseMediaMap(mediaMap: MediaMap): void {
  mediaMap.release();
}

/**
 * Reads the archive's central directory and its chat text entry, nothing else: media are read only when a view
 * opens them (`MediaMap`). Entry paths such as "../x", "/x" or "C:x" are read like any other: nothing is ever
 * written to disk and media are keyed by base name. Progress is not reported, since no media entry is read here.
 */
export async function readExportArchive(
  file: ArchiveFile,
  // Kept for the import queue's calls; the reader no longer reads entry by entry, so nothing is reported.
  _onProgress?: (progress: ImportProgress) => void,
  signal?: AbortSignal,
): Promise<ExportArchive> {
  const source = byteSourceOf(file);
  let directory: ZipDirectory;
  try {
    directory = await readZipDirectory(source, file.size);
  } catch (error) {
    throw new Error(`No pude leer el .zip (¿está dañado?): ${reasonOf(error)}`);
  }
  const entries: number[] = [];
  for (let index = 0; index < directory.count; index += 1) {
    if (!(directory.kinds[index] & ENTRY_IS_FOLDER) && !directory.names[index].startsWith('__MACOSX'))
      entries.push(index);
  }
  const chatPosition = chatTextPosition(entries.length, (i) => directory.names[entries[i]]);
  if (chatPosition < 0) throw new Error(NO_CHAT_TEXT_MESSAGE);
  const chatIndex = entries[chatPosition];
  const chatEntry = zipEntryAt(directory, chatIndex);
  const chatText = await readChatText(chatEntry, source, signal);
  // A later entry with the same base name replaces an earlier one, as the export's folders are flattened.
  const keys = new Map<string, number>();
  for (const index of entries) if (index !== chatIndex) keys.set(baseName(directory.names[index]), index);
  return {
    chatText,
    txtFileName: baseName(chatEntry.filename),
    mediaMap: archiveMedia(file, source, directory, keys),
  };
}

const STORED = 0;
const DEFLATED = 8;
const LOCAL_HEADER_SIGNATURE = 0x04034b50;

/** Where the entry's data starts: after its local header, whose name and extra field may differ from the directory's. */
async function entryDataStart(entry: ZipEntry, source: ByteSource): Promise<number> {
  const header = await source.read(entry.offset, LOCAL_HEADER_SIZE);
  const view = new DataView(header.buffer, header.byteOffset, header.byteLength);
  if (header.length < LOCAL_HEADER_SIZE || view.getUint32(0, true) !== LOCAL_HEADER_SIGNATURE) {
    throw new Error(`No encontré los datos de «${entry.filename}» en el .zip`);
  }
  return entry.offset + LOCAL_HEADER_SIZE + view.getUint16(26, true) + view.getUint16(28, true);
}

/**
 * The chat text entry, refused when it is larger than the engine can parse. A deflated entry is kept as it is,
 * for the engine to inflate into its own memory whenever the text is parsed: several times faster than the
 * platform's stream in the desktop app's web view, and only a fraction of the text's size while the chat is open.
 * Its data may not outgrow the size the directory declares; above `CHECKED_INFLATE_BYTES` that is checked
 * before the engine takes any of it, since the engine's memory never shrinks.
 */
async function readChatText(entry: ZipEntry, source: ByteSource, signal?: AbortSignal): Promise<ChatTextSource> {
  const name = baseName(entry.filename);
  const declared = entry.compressionMethod === STORED ? entry.compressedSize : entry.uncompressedSize;
  if (declared > MAX_CHAT_TEXT_BYTES) throw new EngineMemoryError(declared);
  if (entry.encrypted || (entry.compressionMethod !== STORED && entry.compressionMethod !== DEFLATED)) {
    throw new Error(`«${name}» está cifrado o comprimido de una forma que no puedo leer`);
  }
  const data = await source.read(await entryDataStart(entry, source), entry.compressedSize);
  if (data.length < entry.compressedSize) throw new Error(`«${name}» está cortado en el .zip`);
  if (entry.compressionMethod === STORED) return chatTextSource(data);
  if (declared > CHECKED_INFLATE_BYTES) await checkInflatedLength(data, declared, signal);
  return chatTextSource(new DeflatedChatText(data, declared, name));
}

function reasonOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}
