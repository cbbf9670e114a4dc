// Loads the engine's WebAssembly build once and hands the instantiated module to the engine wrappers.
// This folder is the only place that touches the WebAssembly build.
import createEngineModule from './generated/charlario-engine.mjs';

/**
 * The parts of the emscripten module the wrappers use. Every exported function (`_malloc`, `_free`,
 * `_charlario_…`) takes and returns plain numbers (pointers, lengths); void ones return nothing useful.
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

let loading: Promise<void> | undefined;
let loaded: EngineModule | undefined;

/** Instantiates the engine. Call once before any other engine function; later calls share the first. */
export function initEngine(): Promise<void> {
  loading ??= (createEngineModule() as Promise<EngineModule>).then((module) => {
    loaded = module;
  });
  return loading;
}

/** The instantiated engine; throws when `initEngine` has not finished. */
export function engineModule(): EngineModule {
  if (loaded === undefined) throw new Error('engine not initialised: await initEngine() first');
  return loaded;
}

const encoder = new TextEncoder();

/**
 * Copies `text` as UTF-8 into engine memory and passes pointer and byte length to `use`; the copy is
 * freed afterwards. Lone surrogates become U+FFFD, as everywhere text leaves a JS string.
 */
export function withUtf8<T>(text: string, use: (pointer: number, length: number) => T): T {
  const module = engineModule();
  const capacity = text.length * 3 + 1;
  const pointer = module._malloc(capacity);
  try {
    const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + capacity));
    return use(pointer, written);
  } finally {
    module._free(pointer);
  }
}
