// A chat text's deflated archive entry inflated by the engine straight into its own memory, ready to parse there.
import { EngineChatBytes } from './engineChatBytes';
import { EngineMemoryError } from './engineMemoryError';
import { runInSteps } from './engineSteps';
import { engineModule, MAX_ENGINE_BLOCK } from './module';
import type { EngineModule } from './module';

// The engine's InflateStatus.
const OK = 0;
const CORRUPT = 1;
const TRUNCATED = 2;
const TOO_LARGE = 3;

/**
 * Inflates `compressed`, a raw deflate stream (a ZIP entry of method 8), into one block of engine memory and
 * hands it over as chat bytes. `expectedLength` (bytes, the archive directory's claim) is only the first
 * reservation: longer data grows the block, up to `maxLength` bytes. Throws a Spanish `Error` for damaged or
 * cut data (the caller adds which entry of which archive), and `EngineMemoryError` when the output passes
 * `maxLength` or the engine has no memory for it. The compressed bytes are copied in and freed again.
 */
export function inflateIntoEngine(
  compressed: Uint8Array,
  expectedLength: number,
  maxLength: number = MAX_ENGINE_BLOCK,
): EngineChatBytes {
  const m = engineModule();
  const bounds = inflateBounds(expectedLength, maxLength);
  const slots = m._malloc(8);
  let end: InflateEnd;
  try {
    const input = copiedAboveOutput(m, compressed, bounds.expected);
    try {
      const status = m._charlario_inflate_raw(
        input,
        compressed.length,
        bounds.expected,
        bounds.limit,
        slots,
        slots + 4,
      );
      end = readEnd(m, status, slots);
    } finally {
      m._free(input);
    }
  } finally {
    m._free(slots);
  }
  return outcome(end, bounds);
}

/**
 * Output bytes per step of `inflateIntoEngineInSteps`: a few milliseconds of WebAssembly, so a turn of the page
 * ends close to its time.
 */
export const INFLATE_STEP_BYTES = 2 << 20;

/**
 * `inflateIntoEngine` in steps (`runInSteps`), with the page's turns between them: the same bytes and the same
 * errors. When `signal` is aborted before the last step, rejects with its reason; the input and the job's output
 * are freed on every path.
 */
export async function inflateIntoEngineInSteps(
  compressed: Uint8Array,
  expectedLength: number,
  maxLength: number = MAX_ENGINE_BLOCK,
  signal?: AbortSignal,
): Promise<EngineChatBytes> {
  signal?.throwIfAborted();
  const m = engineModule();
  const bounds = inflateBounds(expectedLength, maxLength);
  const slots = m._malloc(8);
  let end: InflateEnd;
  let input = 0;
  let job = 0;
  try {
    input = copiedAboveOutput(m, compressed, bounds.expected);
    job = m._charlario_inflate_start(input, compressed.length, bounds.expected, bounds.limit) >>> 0;
    if (job === 0) throw new EngineMemoryError(bounds.expected);
    await runInSteps(() => m._charlario_inflate_step(job, INFLATE_STEP_BYTES) !== 0, signal);
    const status = m._charlario_inflate_finish(job, slots, slots + 4);
    job = 0;
    end = readEnd(m, status, slots);
  } finally {
    if (job !== 0) m._charlario_inflate_cancel(job);
    if (input !== 0) m._free(input);
    m._free(slots);
  }
  return outcome(end, bounds);
}

interface InflateBounds {
  /** Bytes to reserve first. */
  expected: number;
  /** Most bytes of output allowed. */
  limit: number;
}

/** What the engine is asked for: whole bytes, within what one engine block may hold. */
function inflateBounds(expectedLength: number, maxLength: number): InflateBounds {
  const limit = Math.max(0, Math.min(Math.floor(maxLength), MAX_ENGINE_BLOCK));
  const expected = Number.isFinite(expectedLength) ? Math.max(0, Math.min(Math.floor(expectedLength), limit)) : 0;
  return { expected, limit };
}

/** How an inflate ended: the engine's InflateStatus, and on OK its block. */
interface InflateEnd {
  status: number;
  pointer: number;
  length: number;
}

function readEnd(m: EngineModule, status: number, slots: number): InflateEnd {
  // Read afresh: the inflate may have grown the memory, which replaces the views.
  return { status, pointer: m.HEAPU32[slots >>> 2], length: m.HEAPU32[(slots >>> 2) + 1] };
}

/** The chat bytes of an inflate that went well, or its error. */
function outcome({ status, pointer, length }: InflateEnd, { expected, limit }: InflateBounds): EngineChatBytes {
  if (status === OK) return EngineChatBytes.adopt(pointer, length);
  if (status === CORRUPT) throw new Error('los datos comprimidos están dañados');
  if (status === TRUNCATED) throw new Error('los datos comprimidos están incompletos');
  // Longer than allowed, or more than the engine can hold.
  throw new EngineMemoryError(status === TOO_LARGE ? limit + 1 : expected);
}

/** `compressed` copied into an engine block placed by `inputAboveOutput`, for the caller to free. */
function copiedAboveOutput(m: EngineModule, compressed: Uint8Array, expectedOutput: number): number {
  const input = inputAboveOutput(m, compressed.length, expectedOutput);
  m.HEAPU8.set(compressed, input);
  return input;
}

/**
 * A block for the compressed input that lies above the room its output will take: that room is reserved
 * first and given back just before the inflate asks for the same size again (the allocator then hands out
 * the same block). Freed after the inflate, the input's block is at the top of the heap, where the parse's
 * records go next: memory already touched, not fresh. A claim too large to reserve only skips that.
 */
function inputAboveOutput(m: EngineModule, inputLength: number, expectedOutput: number): number {
  let room = 0;
  try {
    room = m._malloc(expectedOutput);
  } catch (error) {
    if (!(error instanceof EngineMemoryError)) throw error;
  }
  try {
    return m._malloc(inputLength);
  } finally {
    if (room !== 0) m._free(room);
  }
}
