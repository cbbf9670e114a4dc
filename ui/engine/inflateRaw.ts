// A chat text's deflated archive entry inflated by the engine straight into its own memory, ready to parse there.
import { EngineChatBytes } from './engineChatBytes';
import { EngineMemoryError } from './engineMemoryError';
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
  const limit = Math.max(0, Math.min(Math.floor(maxLength), MAX_ENGINE_BLOCK));
  const expected = Number.isFinite(expectedLength) ? Math.max(0, Math.min(Math.floor(expectedLength), limit)) : 0;
  const slots = m._malloc(8);
  let status: number;
  let pointer = 0;
  let length = 0;
  try {
    const input = inputAboveOutput(m, compressed.length, expected);
    try {
      m.HEAPU8.set(compressed, input);
      status = m._charlario_inflate_raw(input, compressed.length, expected, limit, slots, slots + 4);
      // Read afresh: the call may have grown the memory, which replaces the views.
      pointer = m.HEAPU32[slots >>> 2];
      length = m.HEAPU32[(slots >>> 2) + 1];
    } finally {
      m._free(input);
    }
  } finally {
    m._free(slots);
  }
  if (status === OK) return EngineChatBytes.adopt(pointer, length);
  if (status === CORRUPT) throw new Error('los datos comprimidos están dañados');
  if (status === TRUNCATED) throw new Error('los datos comprimidos están incompletos');
  // Longer than allowed, or more than the engine can hold.
  throw new EngineMemoryError(status === TOO_LARGE ? limit + 1 : expected);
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
