// A chat text kept deflated, as its archive entry holds it: a fraction of the text's size, inflated by the engine
// whenever the text is needed (to parse it, in either date order, or to decode it). Damaged data shows up there,
// as a failed parse.
import type { EngineChatBytes } from './engineChatBytes';
import { isEngineMemoryError } from './engineMemoryError';
import { inflateIntoEngine, inflateIntoEngineInSteps } from './inflateRaw';

export class DeflatedChatText {
  /**
   * `compressed` is the entry's raw deflate data; `declaredLength` the size in bytes the archive claims for the
   * text, which its data must not pass; `name` the entry's, for messages.
   */
  constructor(
    readonly compressed: Uint8Array,
    readonly declaredLength: number,
    readonly name: string,
  ) {}

  /**
   * The text's bytes in the engine's memory, for the caller to release. Throws a Spanish `Error` naming the entry
   * for damaged data, and `EngineMemoryError` when the data outgrows its declared length or the engine has no room.
   */
  inflate(): EngineChatBytes {
    try {
      return inflateIntoEngine(this.compressed, this.declaredLength, this.declaredLength);
    } catch (error) {
      throw this.#named(error);
    }
  }

  /**
   * `inflate` in steps, the page having its turn between them (see `runInSteps`), with the same errors; once
   * `signal` is aborted it stops at the next turn, frees all it holds and rejects with the signal's reason.
   */
  async inflateInSteps(signal?: AbortSignal): Promise<EngineChatBytes> {
    try {
      return await inflateIntoEngineInSteps(this.compressed, this.declaredLength, this.declaredLength, signal);
    } catch (error) {
      // An abort's reason may well be an Error (a DOMException): it passes as it came.
      if (signal?.aborted === true && error === signal.reason) throw error;
      throw this.#named(error);
    }
  }

  /** A damaged-data error with the entry's name; anything else as it is. */
  #named(error: unknown): unknown {
    if (isEngineMemoryError(error) || !(error instanceof Error)) return error;
    return new Error(`No pude leer «${this.name}» del .zip: ${error.message}`);
  }
}
