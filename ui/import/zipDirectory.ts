// Reads a ZIP archive's central directory (ZIP64 too) into typed columns: one read for the end records, one for
// the directory, and no object per entry beyond its path name.
import type { ByteSource } from './archiveFile';

/** The archive's entries in directory order, column by column; sizes and offsets in bytes. */
export interface ZipDirectory {
  readonly count: number;
  /** Full path names, decoded from UTF-8 (malformed sequences as U+FFFD). */
  readonly names: readonly string[];
  /** Offset of each entry's local header. */
  readonly localOffsets: Float64Array;
  readonly compressedSizes: Float64Array;
  /** The sizes the directory declares; a reader must not trust them to allocate. */
  readonly uncompressedSizes: Float64Array;
  /** Compression method: 0 stored, 8 deflated, anything else unreadable here. */
  readonly methods: Uint16Array;
  /** 1 where the entry is a folder, 2 where it is encrypted. */
  readonly kinds: Uint8Array;
  /**
   * Where each entry's local header and data must have ended: the next entry's local header (in offset order) or
   * the directory itself. -1 when another entry starts at the same offset, so the two share their data.
   */
  readonly dataLimits: Float64Array;
}

export const ENTRY_IS_FOLDER = 1;
export const ENTRY_IS_ENCRYPTED = 2;

/** More entries than this is not an export but an archive built to exhaust the reader. */
export const MAX_ZIP_ENTRIES = 1_000_000;
/** The central directory is read in one piece; 1,000,000 entries with long names fit well within this. */
export const MAX_DIRECTORY_BYTES = 256 * 1024 * 1024;

const END_SIGNATURE = 0x06054b50;
const END_SIZE = 22;
const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const ZIP64_LOCATOR_SIZE = 20;
const ZIP64_END_SIGNATURE = 0x06064b50;
const ZIP64_END_SIZE = 56;
const CENTRAL_SIGNATURE = 0x02014b50;
const CENTRAL_SIZE = 46;
/** The smallest local header: signature, fields, no name, no extra field. */
export const LOCAL_HEADER_SIZE = 30;
const MAX_COMMENT = 0xffff;
const U16_MAX = 0xffff;
const U32_MAX = 0xffffffff;
const ZIP64_EXTRA_ID = 0x0001;

/** A failure to read the directory; its message is the reason shown to the user. */
export class ZipDirectoryError extends Error {}

const names = new TextDecoder('utf-8');

/**
 * Reads the central directory of the `size` bytes behind `source`. Rejects with a `ZipDirectoryError` (a Spanish
 * reason) when the end records are missing or inconsistent, when the directory lies outside the file or is
 * damaged, or when it has more than `MAX_ZIP_ENTRIES` entries; a failed read of `source` rejects with its error.
 */
export async function readZipDirectory(source: ByteSource, size: number): Promise<ZipDirectory> {
  if (size < END_SIZE) throw new ZipDirectoryError('no es un archivo .zip');
  // Most archives have no comment, so the end records are the file's last bytes; only otherwise is the longest
  // comment's worth read, which may hold media bytes.
  let { tail, tailStart } = await readTail(source, size, END_SIZE + ZIP64_LOCATOR_SIZE);
  let tailView = viewOf(tail);
  let end = findEndRecord(tailView);
  if (end < 0 && tail.length < size) {
    ({ tail, tailStart } = await readTail(source, size, END_SIZE + MAX_COMMENT + ZIP64_LOCATOR_SIZE));
    tailView = viewOf(tail);
    end = findEndRecord(tailView);
  }
  if (end < 0) throw new ZipDirectoryError('no encontré el final del directorio del .zip');

  let count = tailView.getUint16(end + 10, true);
  let directorySize = tailView.getUint32(end + 12, true);
  let directoryOffset = tailView.getUint32(end + 16, true);
  let directoryEnd = tailStart + end;
  const locator = end - ZIP64_LOCATOR_SIZE;
  if (locator >= 0 && tailView.getUint32(locator, true) === ZIP64_LOCATOR_SIGNATURE) {
    const recordOffset = safeUint64(tailView, locator + 8);
    if (recordOffset < 0 || recordOffset + ZIP64_END_SIZE > tailStart + locator) {
      throw new ZipDirectoryError('el registro ZIP64 está fuera del archivo');
    }
    const record = viewOf(await source.read(recordOffset, ZIP64_END_SIZE));
    if (record.byteLength !== ZIP64_END_SIZE || record.getUint32(0, true) !== ZIP64_END_SIGNATURE) {
      throw new ZipDirectoryError('el registro ZIP64 está dañado');
    }
    count = safeUint64(record, 32);
    directorySize = safeUint64(record, 40);
    directoryOffset = safeUint64(record, 48);
    directoryEnd = recordOffset;
  } else if (count === U16_MAX || directorySize === U32_MAX || directoryOffset === U32_MAX) {
    throw new ZipDirectoryError('falta el registro ZIP64');
  }
  if (count < 0 || directorySize < 0 || directoryOffset < 0 || directoryOffset + directorySize > directoryEnd) {
    throw new ZipDirectoryError('el directorio del .zip está fuera del archivo');
  }
  if (count > MAX_ZIP_ENTRIES || directorySize > MAX_DIRECTORY_BYTES) {
    throw new ZipDirectoryError(`tiene demasiados archivos (el límite es ${MAX_ZIP_ENTRIES.toLocaleString('es')})`);
  }
  if (count * CENTRAL_SIZE > directorySize) throw new ZipDirectoryError('el directorio del .zip está cortado');

  const bytes = await source.read(directoryOffset, directorySize);
  if (bytes.length !== directorySize) throw new ZipDirectoryError('el archivo terminó antes de lo esperado');
  return parseDirectory(bytes, count, directoryOffset);
}

/** The last `length` bytes of the file, or all of it when shorter. */
async function readTail(
  source: ByteSource,
  size: number,
  length: number,
): Promise<{ tail: Uint8Array; tailStart: number }> {
  const tailLength = Math.min(size, length);
  const tailStart = size - tailLength;
  const tail = await source.read(tailStart, tailLength);
  if (tail.length !== tailLength) throw new ZipDirectoryError('el archivo terminó antes de lo esperado');
  return { tail, tailStart };
}

function viewOf(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

/** Position of the end record in `tail`: the last signature whose comment ends within the tail; -1 when none. */
function findEndRecord(tail: DataView): number {
  for (let at = tail.byteLength - END_SIZE; at >= 0; at -= 1) {
    if (
      tail.getUint32(at, true) === END_SIGNATURE &&
      at + END_SIZE + tail.getUint16(at + 20, true) <= tail.byteLength
    ) {
      return at;
    }
  }
  return -1;
}

/** A little-endian 64-bit value at `at`; -1 when it passes what a double holds exactly. */
function safeUint64(view: DataView, at: number): number {
  const high = view.getUint32(at + 4, true);
  if (high >= 0x200000) return -1;
  return high * 0x1_0000_0000 + view.getUint32(at, true);
}

function parseDirectory(bytes: Uint8Array, count: number, directoryOffset: number): ZipDirectory {
  const view = viewOf(bytes);
  const entryNames: string[] = new Array<string>(count);
  const localOffsets = new Float64Array(count);
  const compressedSizes = new Float64Array(count);
  const uncompressedSizes = new Float64Array(count);
  const methods = new Uint16Array(count);
  const kinds = new Uint8Array(count);
  let at = 0;
  for (let i = 0; i < count; i += 1) {
    if (at + CENTRAL_SIZE > bytes.length || view.getUint32(at, true) !== CENTRAL_SIGNATURE) {
      throw new ZipDirectoryError('el directorio del .zip está dañado');
    }
    const madeBy = view.getUint16(at + 4, true);
    const flags = view.getUint16(at + 8, true);
    let compressed = view.getUint32(at + 20, true);
    let uncompressed = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const external = view.getUint32(at + 38, true);
    let offset = view.getUint32(at + 42, true);
    const nameStart = at + CENTRAL_SIZE;
    const extraStart = nameStart + nameLength;
    const next = extraStart + extraLength + commentLength;
    if (next > bytes.length) throw new ZipDirectoryError('el directorio del .zip está cortado');

    if (uncompressed === U32_MAX || compressed === U32_MAX || offset === U32_MAX) {
      // The ZIP64 extra field holds, in this order, only the values whose 32-bit field is saturated.
      const wide = zip64Extra(view, extraStart, extraStart + extraLength);
      if (wide < 0) throw new ZipDirectoryError('falta el campo ZIP64 de una entrada');
      let field = wide;
      const take = (): number => {
        if (field + 8 > extraStart + extraLength)
          throw new ZipDirectoryError('el campo ZIP64 de una entrada está cortado');
        const value = safeUint64(view, field);
        field += 8;
        if (value < 0) throw new ZipDirectoryError('una entrada declara un tamaño imposible');
        return value;
      };
      if (uncompressed === U32_MAX) uncompressed = take();
      if (compressed === U32_MAX) compressed = take();
      if (offset === U32_MAX) offset = take();
    }
    const name = names.decode(bytes.subarray(nameStart, extraStart));
    entryNames[i] = name;
    localOffsets[i] = offset;
    compressedSizes[i] = compressed;
    uncompressedSizes[i] = uncompressed;
    methods[i] = view.getUint16(at + 10, true);
    // Host 0 is MS-DOS, whose attributes mark folders with 0x10; every host's folders end in "/".
    const dosFolder = madeBy >> 8 === 0 && (external & 0x10) !== 0;
    kinds[i] = (name.endsWith('/') || dosFolder ? ENTRY_IS_FOLDER : 0) | (flags & 1 ? ENTRY_IS_ENCRYPTED : 0);
    at = next;
  }
  return {
    count,
    names: entryNames,
    localOffsets,
    compressedSizes,
    uncompressedSizes,
    methods,
    kinds,
    dataLimits: dataLimitsOf(localOffsets, directoryOffset),
  };
}

/** Where the ZIP64 values start inside the extra fields [from, to); -1 when there is no ZIP64 field. */
function zip64Extra(view: DataView, from: number, to: number): number {
  let at = from;
  while (at + 4 <= to) {
    const id = view.getUint16(at, true);
    const length = view.getUint16(at + 2, true);
    if (id === ZIP64_EXTRA_ID) return at + 4;
    at += 4 + length;
  }
  return -1;
}

/**
 * Each entry's limit: the next local header in offset order, else the directory. Entries are usually written
 * in offset order, so a sort is needed only when they are not.
 */
function dataLimitsOf(offsets: Float64Array, directoryOffset: number): Float64Array {
  const count = offsets.length;
  const limits = new Float64Array(count);
  let sorted = true;
  for (let i = 1; i < count && sorted; i += 1) sorted = offsets[i - 1] < offsets[i];
  const order = new Uint32Array(count);
  for (let i = 0; i < count; i += 1) order[i] = i;
  if (!sorted) order.sort((a, b) => offsets[a] - offsets[b]);
  for (let k = 0; k < count; k += 1) {
    const entry = order[k];
    const previous = k > 0 ? offsets[order[k - 1]] : -1;
    const next = k + 1 < count ? offsets[order[k + 1]] : directoryOffset;
    limits[entry] = previous === offsets[entry] || next === offsets[entry] ? -1 : Math.min(next, directoryOffset);
  }
  return limits;
}

/** One entry of the directory as an object, for the few entries read at import (the chat text). */
export interface ZipEntry {
  readonly filename: string;
  /** Offset of its local header. */
  readonly offset: number;
  readonly compressedSize: number;
  readonly uncompressedSize: number;
  readonly compressionMethod: number;
  readonly encrypted: boolean;
}

export function zipEntryAt(directory: ZipDirectory, index: number): ZipEntry {
  return {
    filename: directory.names[index],
    offset: directory.localOffsets[index],
    compressedSize: directory.compressedSizes[index],
    uncompressedSize: directory.uncompressedSizes[index],
    compressionMethod: directory.methods[index],
    encrypted: (directory.kinds[index] & ENTRY_IS_ENCRYPTED) !== 0,
  };
}
