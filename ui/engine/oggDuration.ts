// The length of an Ogg Opus or Vorbis recording through the engine, read from its first and last bytes.
import { engineModule } from './module';

/** Bytes of a recording's start the reader needs (its first page). */
export const OGG_HEAD_BYTES = 4096;
/** Bytes of a recording's end the reader needs (its last complete page). */
export const OGG_TAIL_BYTES = 65536;

/** Whether `head` starts as an Ogg stream does ("OggS"): only then is the tail worth reading. */
export function startsAsOgg(head: Uint8Array): boolean {
  return head.length >= 4 && head[0] === 0x4f && head[1] === 0x67 && head[2] === 0x67 && head[3] === 0x53;
}

/**
 * The length in seconds of the Ogg Opus or Vorbis recording that starts with `head` (at most `OGG_HEAD_BYTES`
 * are read) and ends with `tail` (at most the last `OGG_TAIL_BYTES`); the two may overlap. Undefined when the
 * bytes tell no length (another format or codec, damaged or missing pages) or the length is 0.
 */
export function oggDuration(head: Uint8Array, tail: Uint8Array): number | undefined {
  const m = engineModule();
  const first = head.subarray(0, OGG_HEAD_BYTES);
  const last = tail.subarray(Math.max(0, tail.length - OGG_TAIL_BYTES));
  const ptr = m._malloc(first.length + last.length);
  try {
    m.HEAPU8.set(first, ptr);
    m.HEAPU8.set(last, ptr + first.length);
    const seconds = m._charlario_ogg_duration(ptr, first.length, last.length);
    return seconds > 0 ? seconds : undefined;
  } finally {
    m._free(ptr);
  }
}
