// Moves batches of texts into the engine's memory as UTF-8 and reads its bulk results back out.
import { EngineMemoryError } from './engineMemoryError';
import { engineModule } from './module';
import type { EngineModule } from './module';

type EngineHeap = Pick<EngineModule, 'HEAPU8' | '_malloc' | '_free'>;

export const engine = engineModule;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/**
 * Writes UTF-8 back to back into one growing engine buffer, with the end offset of every item, so a batch
 * crosses into the engine in one call. Always read `m.HEAPU8` afresh: a malloc may grow the memory and
 * replace the view. When the engine runs out of memory (`EngineMemoryError`) the batch frees what it holds.
 */
export class Utf8Batch {
  private ptr: number;
  private capacity: number;
  private pos = 0;
  private readonly ends: number[] = [0];

  constructor(
    private readonly m: EngineHeap,
    expectedBytes: number,
  ) {
    this.capacity = Math.max(64, expectedBytes + 16);
    this.ptr = m._malloc(this.capacity);
  }

  /** Appends a string's UTF-8 to the current item. */
  write(s: string): void {
    if (s.length === 0) return;
    for (;;) {
      // Offer no more room than the string can fill: encodeInto's cost grows with the target's size.
      const end = Math.min(this.capacity, this.pos + s.length * 3);
      const room = this.m.HEAPU8.subarray(this.ptr + this.pos, this.ptr + end);
      const { read, written } = encoder.encodeInto(s, room);
      if (read === s.length) {
        this.pos += written;
        return;
      }
      // Out of room: grow and write the whole string again (3 bytes per UTF-16 unit always suffice).
      this.grow(this.pos + s.length * 3);
    }
  }

  writeByte(b: number): void {
    if (this.pos + 1 > this.capacity) this.grow(this.pos + 1);
    this.m.HEAPU8[this.ptr + this.pos++] = b;
  }

  /** Ends the current item. */
  endItem(): void {
    this.ends.push(this.pos);
  }

  get count(): number {
    return this.ends.length - 1;
  }

  /** Calls `fn` with the text buffer, the offsets (count + 1 words) and the item count, then frees both. */
  run<T>(fn: (buf: number, offsets: number, count: number) => T): T {
    let offsets = 0;
    try {
      offsets = this.m._malloc(this.ends.length * 4);
      new Uint32Array(this.m.HEAPU8.buffer, offsets, this.ends.length).set(this.ends);
      return fn(this.ptr, offsets, this.count);
    } finally {
      if (offsets !== 0) this.m._free(offsets);
      this.m._free(this.ptr);
      this.ptr = 0;
    }
  }

  private grow(atLeast: number): void {
    const capacity = Math.max(this.capacity * 2, atLeast);
    let next: number;
    try {
      next = this.m._malloc(capacity);
    } catch (error) {
      this.m._free(this.ptr);
      this.ptr = 0;
      throw error;
    }
    this.m.HEAPU8.copyWithin(next, this.ptr, this.ptr + this.pos);
    this.m._free(this.ptr);
    this.ptr = next;
    this.capacity = capacity;
  }
}

/** A batch holding each of `texts` as one item. */
export function batchOf(m: EngineHeap, texts: readonly string[]): Utf8Batch {
  let units = 0;
  for (const t of texts) units += t.length;
  const batch = new Utf8Batch(m, units);
  for (const t of texts) {
    batch.write(t);
    batch.endItem();
  }
  return batch;
}

/** Copies one string into engine memory as UTF-8 for the duration of `fn`. */
export function withString<T>(m: EngineHeap, s: string, fn: (ptr: number, length: number) => T): T {
  const batch = new Utf8Batch(m, s.length);
  batch.write(s);
  batch.endItem();
  return batch.run((buf, offsets) => fn(buf, new Uint32Array(m.HEAPU8.buffer, offsets, 2)[1]));
}

export function readUtf8(m: EngineHeap, ptr: number, length: number): string {
  const start = ptr >>> 0;
  return decoder.decode(m.HEAPU8.subarray(start, start + (length >>> 0)));
}

/** One call's output, copied out of the engine: its words and its bytes. */
export interface EngineResult {
  readonly words: Uint32Array;
  readonly bytes: Uint8Array;
}

/**
 * Copies out the result block an engine call returned at `block` (word 0 the number of words, word 1 the number of
 * bytes, then the words, then the bytes) and frees it. A null block (the engine had no memory for the output)
 * throws `EngineMemoryError`.
 */
export function takeResult(m: EngineHeap, block: number): EngineResult {
  const start = block >>> 0;
  if (start === 0) throw new EngineMemoryError(0);
  try {
    const head = new Uint32Array(m.HEAPU8.buffer, start, 2);
    const wordCount = head[0];
    const byteCount = head[1];
    const words = new Uint32Array(m.HEAPU8.buffer, start + 8, wordCount).slice();
    const bytesAt = start + 8 + wordCount * 4;
    return { words, bytes: m.HEAPU8.slice(bytesAt, bytesAt + byteCount) };
  } finally {
    m._free(start);
  }
}

/** `count` strings laid back to back in `bytes`, with count + 1 end offsets in `ends` (from 0). */
export function stringsOf(bytes: Uint8Array, ends: Uint32Array, count: number): string[] {
  const out: string[] = [];
  for (let i = 0; i < count; i++)
    out.push(ends[i] === ends[i + 1] ? '' : decoder.decode(bytes.subarray(ends[i], ends[i + 1])));
  return out;
}
