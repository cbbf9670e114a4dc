// The platform's inflater fed in small slices, so no single piece of its output is large.
import { EngineMemoryError } from '../engine/engineMemoryError';
import { turnsBetween } from '../engine/engineSteps';

/** Compressed bytes handed to the platform's inflater at a time: deflate expands at most about 1032:1. */
const SLICE_BYTES = 16 * 1024;

/**
 * Cuts a stream's chunks into slices of at most 16 KiB. WebKit's DecompressionStream turns a whole input chunk
 * into output in one go, so a 1 MB chunk of a 1000:1 entry would make a gibibyte before anyone could stop it;
 * fed slices, it makes at most about 16 MB at a time.
 */
export function inSmallSlices(): TransformStream<Uint8Array, Uint8Array> {
  return new TransformStream<Uint8Array, Uint8Array>({
    transform(chunk, controller) {
      for (let at = 0; at < chunk.length; at += SLICE_BYTES) controller.enqueue(chunk.subarray(at, at + SLICE_BYTES));
    },
  });
}

/**
 * Throws `EngineMemoryError` unless `compressed`, a raw deflate stream, inflates to at most `maxLength` bytes.
 * Its output is counted and dropped piece by piece, so nothing of it is kept; damaged data is left for whoever
 * inflates it for real to report. The pieces come as a chain of microtasks, with no frame between them: the page
 * is given its turns on the way. Once `signal` is aborted the count stops and rejects with its reason.
 */
export async function checkInflatedLength(
  compressed: Uint8Array,
  maxLength: number,
  signal?: AbortSignal,
): Promise<void> {
  const reader = new Blob([compressed as Uint8Array<ArrayBuffer>])
    .stream()
    .pipeThrough(inSmallSlices())
    .pipeThrough(new DecompressionStream('deflate-raw') as ReadableWritablePair<Uint8Array, Uint8Array>)
    .getReader();
  let length = 0;
  const turn = turnsBetween();
  try {
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      length += chunk.value.length;
      if (length > maxLength) throw new EngineMemoryError(length);
      await turn();
      signal?.throwIfAborted();
    }
  } catch (error) {
    if (error instanceof EngineMemoryError || (signal?.aborted === true && error === signal.reason)) throw error;
  } finally {
    await reader.cancel().catch(() => undefined);
  }
}
