// The length of a recording read from its own bytes, where the web view's media element cannot be trusted.
import { OGG_HEAD_BYTES, OGG_TAIL_BYTES, oggDuration, startsAsOgg } from '../../engine/oggDuration';
import type { ByteReader } from './mediaBytes';

/**
 * Seconds of an Ogg Opus or Vorbis recording (voice notes), from its first and last pages; undefined for any
 * other format, whose length the media element reports well, and for a stream that tells none. Only the first
 * bytes of other formats are read.
 */
export async function recordingLengthOf(bytes: ByteReader): Promise<number | undefined> {
  const head = await bytes.head(OGG_HEAD_BYTES);
  if (!startsAsOgg(head)) return undefined;
  return oggDuration(head, await bytes.tail(OGG_TAIL_BYTES));
}
