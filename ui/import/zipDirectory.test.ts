// The central directory reader: valid and ZIP64 archives, each entry's data limit, and damaged or hostile directories.
import { describe, expect, it } from 'vitest';
import { buildZip } from '../../scripts/fixtures/zip.mjs';
import type { ByteSource } from './archiveFile';
import { seededRandom } from '../engine/testing/seededRandom';
import { MAX_ZIP_ENTRIES, ZipDirectoryError, readZipDirectory } from './zipDirectory';

/** A source over `bytes` that records every read. */
function sourceOf(bytes: Uint8Array): ByteSource & { reads: [number, number][] } {
  const reads: [number, number][] = [];
  return {
    reads,
    read: async (offset, length) => {
      reads.push([offset, length]);
      return bytes.slice(offset, offset + length);
    },
    stream: () => {
      throw new Error('the directory is read, never streamed');
    },
  };
}

const read = (bytes: Uint8Array) => readZipDirectory(sourceOf(bytes), bytes.length);

/** Offset of the last occurrence of a little-endian signature. */
function lastSignature(bytes: Uint8Array, signature: number): number {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = bytes.length - 4; at >= 0; at -= 1) if (view.getUint32(at, true) === signature) return at;
  throw new Error('no signature');
}

const END = 0x06054b50;
const CENTRAL = 0x02014b50;
const ZIP64_END = 0x06064b50;

/** `bytes` copied, with `change` applied to a view of the copy. */
function changed(bytes: Uint8Array, change: (view: DataView, bytes: Uint8Array) => void): Uint8Array {
  const copy = Uint8Array.from(bytes);
  change(new DataView(copy.buffer), copy);
  return copy;
}

/** Where the directory starts, by the end record. */
function directoryOffsetOf(bytes: Uint8Array): number {
  return new DataView(bytes.buffer, bytes.byteOffset).getUint32(lastSignature(bytes, END) + 16, true);
}

const TWO = buildZip([
  { name: '_chat.txt', data: 'hola\n'.repeat(100) },
  { name: 'fotos/', data: undefined },
  { name: 'fotos/IMG-1.jpg', data: 'x'.repeat(5000), method: 'store' },
]);

describe('readZipDirectory', () => {
  it('lists entries in directory order with their sizes, folders and data limits', async () => {
    const source = sourceOf(TWO);
    const directory = await readZipDirectory(source, TWO.length);
    expect(directory.names).toEqual(['_chat.txt', 'fotos/', 'fotos/IMG-1.jpg']);
    expect([...directory.kinds]).toEqual([1 - 1, 1, 0]);
    expect([...directory.methods]).toEqual([8, 0, 0]);
    expect(directory.uncompressedSizes[0]).toBe(500);
    expect(directory.compressedSizes[2]).toBe(5000);
    // Each entry may run up to the next local header; the last up to the directory.
    expect(directory.dataLimits[0]).toBe(directory.localOffsets[1]);
    expect(directory.dataLimits[2]).toBe(directoryOffsetOf(TWO));
    // The end records, then the directory: two reads, whatever the archive holds.
    expect(source.reads).toHaveLength(2);
  });

  it('reads ZIP64 records, UTF-8 names and an archive comment', async () => {
    const zip64 = buildZip(
      [
        { name: '_chat.txt', data: 'hola' },
        { name: 'Tío Rubén.vcf', data: 'BEGIN:VCARD' },
      ],
      { zip64: true },
    );
    const directory = await read(zip64);
    expect(directory.names).toEqual(['_chat.txt', 'Tío Rubén.vcf']);
    expect(directory.uncompressedSizes[1]).toBe(11);

    const comment = Buffer.from('exportado por alguien');
    const commented = changed(Buffer.concat([TWO, comment]), (view) =>
      view.setUint16(TWO.length - 2, comment.length, true),
    );
    expect((await read(commented)).names).toHaveLength(3);
  });

  it('gives entries that share a local header no limit, and limits entries listed out of order', async () => {
    const bytes = buildZip([
      { name: '_chat.txt', data: 'hola' },
      { name: 'a.jpg', data: 'a'.repeat(100), method: 'store' },
      { name: 'b.jpg', data: 'b'.repeat(100), method: 'store' },
    ]);
    const central = lastSignature(bytes, END) - (46 * 3 + '_chat.txt'.length + 'a.jpg'.length + 'b.jpg'.length);
    const bRecord = central + 46 + '_chat.txt'.length + 46 + 'a.jpg'.length;
    const aOffset = new DataView(bytes.buffer, bytes.byteOffset).getUint32(
      central + 46 + '_chat.txt'.length + 42,
      true,
    );
    const shared = await read(changed(bytes, (view) => view.setUint32(bRecord + 42, aOffset, true)));
    expect([...shared.dataLimits].slice(1)).toEqual([-1, -1]);

    // b's header first in the directory's listing but last in the file: limits follow the file's order.
    const chatOffset = 0;
    const swapped = await read(
      changed(bytes, (view) => {
        view.setUint32(central + 42, aOffset, true);
        view.setUint32(central + 46 + '_chat.txt'.length + 42, chatOffset, true);
      }),
    );
    expect(swapped.dataLimits[1]).toBe(aOffset);
    expect(swapped.dataLimits[0]).toBe(swapped.localOffsets[2]);
  });

  const end = lastSignature(TWO, END);
  const central = lastSignature(TWO, CENTRAL);
  const firstCentral = directoryOffsetOf(TWO);
  const zip64 = buildZip([{ name: '_chat.txt', data: 'hola' }], { zip64: true });
  const zip64End = lastSignature(zip64, ZIP64_END);
  const locator = lastSignature(zip64, 0x07064b50);

  it.each<[string, Uint8Array, RegExp]>([
    ['an empty file', new Uint8Array(0), /no es un archivo/],
    ['a file shorter than an end record', new Uint8Array(21), /no es un archivo/],
    ['text without any end record', Buffer.from('esto no es un zip\n'.repeat(50)), /no encontré el final/],
    [
      'an end record whose comment passes the file',
      changed(TWO, (v) => v.setUint16(end + 20, 500, true)),
      /no encontré el final/,
    ],
    [
      'a directory that lies past the end record',
      changed(TWO, (v) => v.setUint32(end + 16, end, true)),
      /fuera del archivo/,
    ],
    [
      'a directory bigger than the file',
      changed(TWO, (v) => v.setUint32(end + 12, 0x7fffffff, true)),
      /fuera del archivo/,
    ],
    ['more entries than the directory can hold', changed(TWO, (v) => v.setUint16(end + 10, 900, true)), /cortado/],
    ['a damaged directory record', changed(TWO, (v) => v.setUint32(firstCentral, 0x12345678, true)), /dañado/],
    ['a name that runs past the directory', changed(TWO, (v) => v.setUint16(central + 28, 0xfff0, true)), /cortado/],
    ['a saturated count without ZIP64 records', changed(TWO, (v) => v.setUint16(end + 10, 0xffff, true)), /ZIP64/],
    ['a ZIP64 locator pointing past itself', changed(zip64, (v) => v.setUint32(locator + 8, locator, true)), /ZIP64/],
    ['a damaged ZIP64 end record', changed(zip64, (v) => v.setUint32(zip64End, 0, true)), /ZIP64/],
    [
      'a ZIP64 offset beyond what a double holds',
      changed(zip64, (v) => v.setUint32(locator + 12, 0xffffffff, true)),
      /ZIP64/,
    ],
    [
      'a ZIP64 count beyond the limit',
      changed(zip64, (v) => v.setUint32(zip64End + 32, MAX_ZIP_ENTRIES + 1, true)),
      /demasiados archivos/,
    ],
    [
      'a saturated size without its ZIP64 field',
      changed(TWO, (v) => {
        v.setUint32(firstCentral + 24, 0xffffffff, true);
      }),
      /ZIP64/,
    ],
  ])('refuses %s with a reason', async (_, bytes, reason) => {
    const outcome = await read(bytes).then(
      (directory) => directory,
      (error: unknown) => error,
    );
    expect(outcome).toBeInstanceOf(ZipDirectoryError);
    expect((outcome as Error).message).toMatch(reason);
  });

  it('never fails otherwise than with a reason on damaged copies of real archives', async () => {
    const seed = Math.floor(Math.random() * 2 ** 31);
    const random = seededRandom(seed);
    const originals = [
      TWO,
      zip64,
      buildZip(Array.from({ length: 40 }, (_, i) => ({ name: `d/${i}.jpg`, data: `${i}` }))),
    ];
    for (let round = 0; round < 600; round += 1) {
      const original = originals[round % originals.length];
      const bytes = Uint8Array.from(original);
      // Damage falls mostly on the directory and end records, where the reader looks.
      const tail = Math.min(bytes.length, 400);
      for (let flips = 1 + Math.floor(random() * 6); flips > 0; flips -= 1) {
        bytes[bytes.length - 1 - Math.floor(random() * tail)] = Math.floor(random() * 256);
      }
      const cut = random() < 0.2 ? bytes.subarray(0, Math.floor(random() * bytes.length)) : bytes;
      const outcome = await read(cut).then(
        (directory) => ({ directory, error: null }),
        (error: unknown) => ({ directory: null, error }),
      );
      if (outcome.directory === null) {
        expect(outcome.error, `damaged archives from seed ${seed}, round ${round}`).toBeInstanceOf(ZipDirectoryError);
      } else {
        const { directory } = outcome;
        expect(directory.count).toBe(directory.names.length);
        for (let i = 0; i < directory.count; i += 1) {
          expect(directory.localOffsets[i] + directory.compressedSizes[i]).toBeLessThan(2 ** 53);
          expect(directory.dataLimits[i]).toBeLessThanOrEqual(cut.length);
        }
      }
    }
  });
});
