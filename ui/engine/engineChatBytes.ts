// A chat text's bytes gathered straight into the engine's memory as its archive entry is inflated: the parser
// then reads them where they are, and a long chat is never held twice (once in the page, once in the engine).
import { engineModule } from './module';
import type { EngineModule } from './module';

/**
 * The bytes of one chat text in the engine's memory, shared by counting: the gatherer holds the first
 * reference, and every parse that keeps its texts in the engine holds one more until its search index is
 * disposed of. The block is freed with the last reference.
 */
export class EngineChatBytes {
  readonly #module: EngineModule;
  #pointer: number;
  #capacity: number;
  #length = 0;
  #references = 1;

  /** Starts an empty block with room for `expectedLength` bytes; throws `EngineMemoryError` when the engine has none. */
  constructor(expectedLength: number) {
    this.#module = engineModule();
    this.#capacity = Math.max(1, expectedLength);
    this.#pointer = this.#module._malloc(this.#capacity);
  }

  /** Takes over `length` bytes at `pointer`, a block the engine made with malloc (e.g. inflated there). */
  static adopt(pointer: number, length: number): EngineChatBytes {
    const bytes = new EngineChatBytes(0);
    bytes.#module._free(bytes.#pointer);
    bytes.#pointer = pointer >>> 0;
    bytes.#capacity = length;
    bytes.#length = length;
    return bytes;
  }

  get length(): number {
    return this.#length;
  }

  /** The engine address of the first byte, for the engine calls that read the block. */
  get pointer(): number {
    this.#check();
    return this.#pointer;
  }

  /** Adds `chunk` at the end, growing the block when the expected length was short. */
  append(chunk: Uint8Array): void {
    this.#check();
    const m = this.#module;
    if (this.#length + chunk.length > this.#capacity) {
      const capacity = Math.max(this.#capacity * 2, this.#length + chunk.length);
      const grown = m._malloc(capacity);
      m.HEAPU8.copyWithin(grown, this.#pointer, this.#pointer + this.#length);
      m._free(this.#pointer);
      this.#pointer = grown;
      this.#capacity = capacity;
    }
    // Read afresh: a malloc may have grown the memory, which replaces the view.
    m.HEAPU8.set(chunk, this.#pointer + this.#length);
    this.#length += chunk.length;
  }

  /** The bytes as a view of the engine's memory, good until the engine next allocates: read it at once. */
  view(): Uint8Array {
    this.#check();
    return this.#module.HEAPU8.subarray(this.#pointer, this.#pointer + this.#length);
  }

  /** Takes one more reference, to be given back with `release`. */
  retain(): void {
    this.#check();
    this.#references += 1;
  }

  /**
   * Gives the block to an engine call that takes it over (and frees it in the end): the holder of the only
   * reference gets its address and the bytes count as released here.
   */
  handOver(): number {
    this.#check();
    if (this.#references !== 1) throw new Error('the chat text is shared: it cannot be handed over');
    const pointer = this.#pointer;
    this.#references = 0;
    this.#pointer = 0;
    return pointer;
  }

  /** Gives back one reference; the last frees the block. */
  release(): void {
    if (this.#references === 0) return;
    this.#references -= 1;
    if (this.#references === 0) {
      this.#module._free(this.#pointer);
      this.#pointer = 0;
    }
  }

  #check(): void {
    if (this.#references === 0) throw new Error('the chat text was already released');
  }
}
