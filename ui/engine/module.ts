// Loads the engine's WebAssembly build once and hands the instantiated module to the engine wrappers.
// This folder is the only place that touches the WebAssembly build.
import { EngineMemoryError } from './engineMemoryError';
import createEngineModule from './generated/charlario-engine.mjs';

export { EngineMemoryError, isEngineMemoryError } from './engineMemoryError';

/**
 * The parts of the emscripten module the wrappers use. Every exported function (`_malloc`, `_free`,
 * `_charlario_…`) takes and returns plain numbers (pointers, lengths); void ones return nothing useful.
 * `_malloc` is the checked one of `checkedAllocator`: it never answers 0 and never wraps a size.
 */
export interface EngineModule {
  HEAPU8: Uint8Array;
  HEAP32: Int32Array;
  HEAPU32: Uint32Array;
  HEAPU16: Uint16Array;
  HEAPF64: Float64Array;
  _malloc(bytes: number): number;
  _free(pointer: number): number;
  [exported: `_${string}`]: (...args: number[]) => number;
}

/** Largest single block the engine is asked for: sizes cross the boundary as unsigned 32-bit numbers. */
export const MAX_ENGINE_BLOCK = 0xffff_fff0;

/**
 * Wraps the module's raw allocator so no caller can write through a failed allocation: a size that is not a
 * whole number of bytes in range, or a null answer, throws `EngineMemoryError`. Pointers above 2 GiB come
 * back from WebAssembly as negative numbers, so they are made unsigned here once for everyone.
 */
export function checkedAllocator(raw: (bytes: number) => number): (bytes: number) => number {
  return (bytes) => {
    if (!Number.isSafeInteger(bytes) || bytes < 0 || bytes > MAX_ENGINE_BLOCK) throw new EngineMemoryError(bytes);
    const pointer = raw(Math.max(bytes, 1)) >>> 0;
    if (pointer === 0) throw new EngineMemoryError(bytes);
    return pointer;
  };
}

type ModuleFactory = (options?: Record<string, unknown>) => Promise<unknown>;

let loading: Promise<void> | undefined;
let loaded: EngineModule | undefined;

/**
 * Instantiates the engine. Call once before any other engine function; later calls share the first. The
 * WebAssembly binary is a file of its own next to the script, compiled while it streams in; a failure
 * rejects with a Spanish message (and a later call tries again).
 */
export function initEngine(): Promise<void> {
  loading ??= instantiate(createEngineModule as ModuleFactory).catch((error: unknown) => {
    loading = undefined;
    throw new Error('No pude cargar el motor de Charlario', { cause: error });
  });
  return loading;
}

async function instantiate(factory: ModuleFactory): Promise<void> {
  // In a page the generated script fetches the binary beside it itself (streaming compilation); node has
  // no fetch for files, so tests and benchmarks hand it the bytes.
  const wasmBinary = await nodeBinary();
  const module = (await factory(wasmBinary ? { wasmBinary } : {})) as EngineModule;
  module._malloc = checkedAllocator(module._malloc.bind(module));
  loaded = module;
}

async function nodeBinary(): Promise<Uint8Array | undefined> {
  const process = (globalThis as { process?: { versions?: { node?: string } } }).process;
  if (process?.versions?.node === undefined) return undefined;
  // Named through a variable so the page's bundler leaves the import alone: it never runs in a page.
  const fsModule = 'node:fs/promises';
  const { readFile } = (await import(/* @vite-ignore */ fsModule)) as { readFile(url: URL): Promise<Uint8Array> };
  // Not written as `new URL(literal, import.meta.url)`: the test runner rewrites that form to a page address
  // under a DOM environment, which the file reader refuses.
  const here = import.meta.url;
  return readFile(new URL('./generated/charlario-engine.wasm', here));
}

/** The instantiated engine; throws when `initEngine` has not finished. */
export function engineModule(): EngineModule {
  if (loaded === undefined) throw new Error('engine not initialised: await initEngine() first');
  return loaded;
}

const encoder = new TextEncoder();

/**
 * Copies `text` as UTF-8 into engine memory and passes pointer and byte length to `use`; the copy is
 * freed afterwards. Lone surrogates become U+FFFD, as everywhere text leaves a JS string. Throws
 * `EngineMemoryError` when the engine cannot hold the copy.
 */
export function withUtf8<T>(text: string, use: (pointer: number, length: number) => T): T {
  const module = engineModule();
  // At most 3 bytes per UTF-16 unit; sized in doubles, so a long text cannot wrap the request.
  const capacity = text.length * 3 + 1;
  const pointer = module._malloc(capacity);
  try {
    const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + capacity));
    return use(pointer, written);
  } finally {
    module._free(pointer);
  }
}
