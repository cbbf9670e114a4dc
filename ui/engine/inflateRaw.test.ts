// The engine's inflater from the page: node's zlib writes, the engine reads back the same bytes into its memory.
import { constants, deflateRawSync } from 'node:zlib';
import { beforeAll, describe, expect, it } from 'vitest';

import { EngineMemoryError } from './engineMemoryError';
import { inflateIntoEngine } from './inflateRaw';
import { initEngine } from './module';
import { seededRandom } from './testing/seededRandom';

beforeAll(() => initEngine());

function chatLikeText(bytes: number, seed: number): Uint8Array {
  const random = seededRandom(seed);
  const words = ['hola', 'che', 'mañana', '¿venís?', 'jaja', '\n12/03/24, 21:07 - Ana: ', '📷', 'audio'];
  let text = '';
  while (text.length < bytes) {
    text += words[Math.floor(random() * words.length)] + ' ';
    // A long repeat from far back now and then.
    if (random() < 0.02 && text.length > 400) text += text.slice(text.length - 400, text.length - 100);
  }
  return new TextEncoder().encode(text).subarray(0, bytes);
}

function randomBytes(bytes: number, seed: number): Uint8Array {
  const random = seededRandom(seed);
  return Uint8Array.from({ length: bytes }, () => Math.floor(random() * 256));
}

function inflated(compressed: Uint8Array, expected: number): Uint8Array {
  const bytes = inflateIntoEngine(compressed, expected);
  try {
    return bytes.view().slice();
  } finally {
    bytes.release();
  }
}

describe('inflateIntoEngine', () => {
  const inputs = { text: chatLikeText(300_000, 1), random: randomBytes(70_000, 2) };
  const settings = [
    { level: 0 },
    { level: 1 },
    { level: 6 },
    { level: 9 },
    { level: 6, strategy: constants.Z_FIXED },
    { level: 6, strategy: constants.Z_HUFFMAN_ONLY },
    { level: 6, strategy: constants.Z_RLE },
    { level: 9, windowBits: 9 },
  ];

  it.each(Object.entries(inputs))('gives back the exact bytes node deflated, for %s', (_, data) => {
    for (const options of settings) {
      const compressed = deflateRawSync(data, options);
      // The exact claim, a short one (the block grows) and a long one (it is cut to the data).
      for (const expected of [data.length, 10, data.length * 2]) {
        expect(Buffer.from(inflated(compressed, expected)).equals(Buffer.from(data)), JSON.stringify(options)).toBe(
          true,
        );
      }
    }
  });

  it('gives an empty block for an empty stream', () => {
    const bytes = inflateIntoEngine(deflateRawSync(new Uint8Array(0)), 0);
    expect(bytes.length).toBe(0);
    bytes.release();
  });

  it('refuses damaged and cut data with a Spanish message', () => {
    const compressed = deflateRawSync(inputs.text);
    expect(() => inflateIntoEngine(Uint8Array.of(0x07), 10)).toThrow('los datos comprimidos están dañados');
    expect(() => inflateIntoEngine(compressed.subarray(0, compressed.length >> 1), inputs.text.length)).toThrow(
      'los datos comprimidos están incompletos',
    );
    expect(() => inflateIntoEngine(new Uint8Array(0), 0)).toThrow('los datos comprimidos están incompletos');
  });

  it('gives EngineMemoryError past the maximum length', () => {
    const compressed = deflateRawSync(inputs.text);
    expect(() => inflateIntoEngine(compressed, 100, 1000)).toThrow(EngineMemoryError);
  });
});
