// The Ogg length reader through the engine, on the fuzzer's generated seeds (scripts/fixtures/ogg-seeds.py).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';

import { initEngine } from './module';
import { OGG_HEAD_BYTES, OGG_TAIL_BYTES, oggDuration, startsAsOgg } from './oggDuration';

const SEEDS = join(__dirname, '..', '..', 'testdata', 'fuzz', 'fuzz_ogg_duration');
const seed = (name: string) => new Uint8Array(readFileSync(join(SEEDS, name)));

beforeAll(() => initEngine());

describe('oggDuration', () => {
  it('reads the length of Opus and Vorbis streams as the native engine does', () => {
    const cases: [string, number | undefined][] = [
      ['opus-4.5s.opus', 4.5],
      ['vorbis-2.5s.ogg', 2.5],
      ['cut-last-page.opus', 4], // the page before the cut one
      ['false-page-start.opus', 4.5],
    ];
    for (const [name, seconds] of cases) {
      const file = seed(name);
      expect(startsAsOgg(file), name).toBe(true);
      expect(oggDuration(file, file), name).toBe(seconds);
    }
  });

  it('takes only the bytes it needs of each end, and tells no length for another format', () => {
    const note = seed('opus-4.5s.opus');
    const padded = new Uint8Array(OGG_HEAD_BYTES + OGG_TAIL_BYTES + 10);
    padded.set(note);
    // The head's first bytes are the note's; a tail of zeros after it holds no page.
    expect(oggDuration(padded, padded)).toBeUndefined();
    expect(oggDuration(padded, note)).toBe(4.5);
    const mp4 = new TextEncoder().encode('\0\0\0\x20ftypM4A mp42isom');
    expect([startsAsOgg(mp4), oggDuration(mp4, mp4)]).toEqual([false, undefined]);
  });
});
