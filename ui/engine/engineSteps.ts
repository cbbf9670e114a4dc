// Long engine work (inflating and parsing a large chat) done in steps, with the page's turn between them: a
// 500 MB chat takes seconds, and in one call it would hold the window still, deaf to a click on "Cancelar".
import { afterFrame } from '../afterFrame';

/** How long the engine's steps may hold the page before the page has its turn, in milliseconds. */
export const TURN_MS = 30;

/** Gives the page its turn (its frames, its input) and resolves after it. */
export type Pause = () => Promise<void>;

/** Longest wait for a frame before the work goes on anyway (a hidden or minimised window draws none). */
const FRAME_WAIT_MS = 50;

/**
 * After the page's next frame has been drawn, and the press or key waiting since the last turn handled: a bare
 * timer let the work go on ahead of the frame every other turn, doubling the gaps between frames.
 */
export const nextTurn: Pause = () => new Promise((resolve) => afterFrame(resolve, FRAME_WAIT_MS));

let pause: Pause = nextTurn;
let turnMs = TURN_MS;

/**
 * For tests: where the page's turns are given (each call's promise must resolve for the work to go on), and how
 * long the steps between them may take (0: a turn after every step).
 */
export function setEnginePause(next: Pause = nextTurn, stepsMs = TURN_MS): void {
  pause = next;
  turnMs = stepsMs;
}

/**
 * Calls `step` (true once the work is done) until it is done, in turns of about `TURN_MS` with the page's turn
 * between them. Throws `signal`'s reason when it is aborted before the work is done (checked between turns): the
 * caller then releases what the work holds.
 */
export async function runInSteps(step: () => boolean, signal?: AbortSignal): Promise<void> {
  for (;;) {
    signal?.throwIfAborted();
    const start = performance.now();
    do {
      if (step()) return;
    } while (performance.now() - start < turnMs);
    await pause();
  }
}

/**
 * For async work made of many short awaited pieces, which resolve one after another as microtasks with no frame
 * between them however long the chain: call the result between pieces, and it gives the page its turn whenever
 * the pieces since the last one took `TURN_MS`.
 */
export function turnsBetween(): Pause {
  let start = performance.now();
  return async () => {
    if (performance.now() - start < turnMs) return;
    await pause();
    start = performance.now();
  };
}
