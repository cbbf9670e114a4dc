// The media of an open chat: the archive's entries by base name, each read only when a view first needs it.
import { bridgedSliceUrl } from '../host/hostBridge';
import { isBridgedFile } from './archiveFile';
import { MEDIA_MIME_TYPES, baseName, extensionOf } from './mediaNames';
import type { ArchiveFile, ByteSource } from './archiveFile';
import { ENTRY_IS_ENCRYPTED, LOCAL_HEADER_SIZE } from './zipDirectory';
import type { ZipDirectory } from './zipDirectory';
import { inSmallSlices } from './platformInflate';

/**
 * One attachment of an open chat. Its address is made when a view first asks (`open`): a stored entry is a slice
 * of the archive, a deflated one is inflated then, once. The address stays valid until its chat is closed.
 */
export interface MediaRef {
  /** Base name of the entry. */
  readonly name: string;
  /** Media type by extension; empty when unknown. */
  readonly type: string;
  /** The address once `open` has made it, else undefined. */
  readonly url: string | undefined;
  /**
   * The address of the entry's bytes, usable as image, audio and video source, download link and text source;
   * the same address on every call. Rejects when the entry cannot be read (damaged, lying about its size,
   * sharing its data with another entry) or its chat was closed.
   */
  open(): Promise<string>;
}

/** Attachment base file name (exact, case-sensitive) to its media; owns every address it hands out. */
export interface MediaMap {
  /** Number of names. */
  readonly size: number;
  get(name: string): MediaRef | undefined;
  keys(): IterableIterator<string>;
  /** The addresses made so far: the audio players are keyed by these. */
  urls(): string[];
  /** Lets go of every address and stops reads under way; the map is empty afterwards. */
  release(): void;
}

/** Declared sizes above this must stay within `MAX_RATIO` of the compressed size. */
export const RATIO_FREE_BYTES = 16 * 1024 * 1024;
/** Real media never compress 100:1; an entry that claims more is a bomb, not a photo. */
export const MAX_RATIO = 100;

const STORED = 0;
const DEFLATED = 8;
const LOCAL_HEADER_SIGNATURE = 0x04034b50;

/** Why an entry gives no address; its view shows the missing attachment. */
export class MediaUnreadableError extends Error {}

/** A map with no media (chats made without an archive). */
export function emptyMediaMap(): MediaMap {
  return new ArchiveMedia(new Map(), () => Promise.reject(new MediaUnreadableError('sin archivo')));
}

/** Whether `directory`'s entry `index` may be read at all, from what the directory says. */
export function entryReadable(directory: ZipDirectory, index: number): boolean {
  const method = directory.methods[index];
  const compressed = directory.compressedSizes[index];
  const declared = directory.uncompressedSizes[index];
  const limit = directory.dataLimits[index];
  if (directory.kinds[index] & ENTRY_IS_ENCRYPTED || limit < 0) return false;
  if (directory.localOffsets[index] + LOCAL_HEADER_SIZE + compressed > limit) return false;
  if (method === STORED) return compressed === declared;
  return method === DEFLATED && (declared <= RATIO_FREE_BYTES || declared <= compressed * MAX_RATIO);
}

/**
 * The media entries `keys` (base name to entry index; a later entry with the same name has replaced an earlier
 * one) of the archive `file`, read through `source` only when opened.
 */
export function archiveMedia(
  file: ArchiveFile,
  source: ByteSource,
  directory: ZipDirectory,
  keys: Map<string, number>,
): MediaMap {
  const media: ArchiveMedia = new ArchiveMedia(keys, (index, type) =>
    openEntry(file, source, directory, index, type, () => media.released),
  );
  return media;
}

type Opener = (index: number, type: string) => Promise<{ url: string; revoke: boolean }>;

class ArchiveMedia implements MediaMap {
  released = false;
  private readonly refs = new Map<number, EntryRef>();
  private readonly made: { url: string; revoke: boolean }[] = [];

  constructor(
    private readonly names: Map<string, number>,
    private readonly opener: Opener,
  ) {}

  get size(): number {
    return this.names.size;
  }

  get(name: string): MediaRef | undefined {
    const index = this.names.get(name);
    if (index === undefined) return undefined;
    let ref = this.refs.get(index);
    if (ref === undefined) {
      ref = new EntryRef(this, index, name, MEDIA_MIME_TYPES.get(extensionOf(name)) ?? '');
      this.refs.set(index, ref);
    }
    return ref;
  }

  keys(): IterableIterator<string> {
    return this.names.keys();
  }

  urls(): string[] {
    return this.made.map((address) => address.url);
  }

  release(): void {
    this.released = true;
    for (const address of this.made) if (address.revoke) URL.revokeObjectURL(address.url);
    this.made.length = 0;
    this.refs.clear();
    this.names.clear();
  }

  async open(index: number, type: string): Promise<string> {
    if (this.released) throw new MediaUnreadableError('el chat se cerró');
    const address = await this.opener(index, type);
    // Closed while the entry was being read: what was made goes at once.
    if (this.released) {
      if (address.revoke) URL.revokeObjectURL(address.url);
      throw new MediaUnreadableError('el chat se cerró');
    }
    this.made.push(address);
    return address.url;
  }
}

class EntryRef implements MediaRef {
  url: string | undefined;
  private opening: Promise<string> | undefined;

  constructor(
    private readonly media: ArchiveMedia,
    private readonly index: number,
    readonly name: string,
    readonly type: string,
  ) {}

  open(): Promise<string> {
    this.opening ??= this.media.open(this.index, this.type).then((url) => (this.url = url));
    return this.opening;
  }
}

async function openEntry(
  file: ArchiveFile,
  source: ByteSource,
  directory: ZipDirectory,
  index: number,
  type: string,
  stopped: () => boolean,
): Promise<{ url: string; revoke: boolean }> {
  if (!entryReadable(directory, index)) throw new MediaUnreadableError('la entrada no se puede leer');
  const offset = directory.localOffsets[index];
  const compressed = directory.compressedSizes[index];
  const header = await source.read(offset, LOCAL_HEADER_SIZE);
  const view = new DataView(header.buffer, header.byteOffset, header.byteLength);
  if (header.length < LOCAL_HEADER_SIZE || view.getUint32(0, true) !== LOCAL_HEADER_SIGNATURE) {
    throw new MediaUnreadableError('no encontré los datos de la entrada');
  }
  // The local header's name and extra field may differ in length from the directory's.
  const start = offset + LOCAL_HEADER_SIZE + view.getUint16(26, true) + view.getUint16(28, true);
  const end = start + compressed;
  if (end > directory.dataLimits[index]) throw new MediaUnreadableError('los datos se superponen con otra entrada');
  const name = baseName(directory.names[index]);
  if (directory.methods[index] === STORED) {
    if (!isBridgedFile(file)) return { url: URL.createObjectURL(file.slice(start, end, type)), revoke: true };
    const url = bridgedSliceUrl(file, start, end, name);
    // The desktop web view's media player takes no address of the app's own scheme (it answers "source not
    // supported"), and its downloads leave the app's pages: only pictures are shown from the host's range; any
    // other entry of a dropped archive is fetched into the platform's blob store when first shown.
    if (type.startsWith('image/')) return { url, revoke: false };
    return { url: URL.createObjectURL(await fetchedBlob(url, type, end - start)), revoke: true };
  }
  const blob = await inflatedBlob(source.stream(start, compressed), directory.uncompressedSizes[index], type, stopped);
  return { url: URL.createObjectURL(blob), revoke: true };
}

/** The `size` bytes at the host's address `url` as a Blob of media type `type`. */
async function fetchedBlob(url: string, type: string, size: number): Promise<Blob> {
  const response = await fetch(url);
  if (!response.ok) throw new MediaUnreadableError(`el archivo dejó de estar disponible (${response.status})`);
  const blob = await response.blob();
  if (blob.size !== size) throw new MediaUnreadableError('el archivo cambió mientras se leía');
  return blob.type === type ? blob : blob.slice(0, blob.size, type);
}

/**
 * The deflated stream `compressed` inflated into a Blob of media type `type`, refused as soon as it passes
 * `declared` bytes or `stopped` says its chat has closed. The platform's blob store takes the bytes as they come.
 */
async function inflatedBlob(
  compressed: ReadableStream<Uint8Array>,
  declared: number,
  type: string,
  stopped: () => boolean,
): Promise<Blob> {
  let inflater: ReadableWritablePair<Uint8Array, Uint8Array>;
  try {
    inflater = new DecompressionStream('deflate-raw') as ReadableWritablePair<Uint8Array, Uint8Array>;
  } catch {
    throw new MediaUnreadableError('no hay descompresor');
  }
  let total = 0;
  let refusal: MediaUnreadableError | undefined;
  const bounded = new TransformStream<Uint8Array, Uint8Array>({
    transform(chunk, controller) {
      total += chunk.length;
      if (total > declared) refusal = new MediaUnreadableError('la entrada es más grande de lo que declara');
      else if (stopped()) refusal = new MediaUnreadableError('el chat se cerró');
      if (refusal) controller.error(refusal);
      else controller.enqueue(chunk);
    },
  });
  let blob: Blob;
  try {
    blob = await new Response(
      compressed.pipeThrough(inSmallSlices()).pipeThrough(inflater).pipeThrough(bounded),
    ).blob();
  } catch (error) {
    throw refusal ?? new MediaUnreadableError(error instanceof Error ? error.message : String(error));
  }
  return type ? blob.slice(0, blob.size, type) : blob;
}
