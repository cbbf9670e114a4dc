// The one failure the engine reports: not enough memory for a call (kept apart from the WebAssembly loader, so
// callers can recognise it without loading the engine).

/**
 * The engine could not get the memory a call needs (its memory is addressed with 32 bits and capped).
 * Nothing was written; the engine stays usable for smaller work.
 */
export class EngineMemoryError extends Error {
  constructor(readonly bytes: number) {
    super(`el motor no tiene memoria para ${bytes} bytes`);
    this.name = 'EngineMemoryError';
  }
}

export function isEngineMemoryError(error: unknown): error is EngineMemoryError {
  return error instanceof EngineMemoryError;
}
