// The engine's inflater from the page: node's zlib writes, the engine reads back the same bytes into its memory.
import { constants, deflateRawSync } from 'node:zlib';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { DeflatedChatText } from './deflatedChatText';
import type { EngineChatBytes } from './engineChatBytes';
import { EngineMemoryError } from './engineMemoryError';
import { nextTurn, setEnginePause, TURN_MS } from './engineSteps';
import { INFLATE_STEP_BYTES, inflateIntoEngine, inflateIntoEngineInSteps } from './inflateRaw';
import { engineModule, initEngine } from './module';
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
  return copied(inflateIntoEngine(compressed, expected));
}

function copied(bytes: EngineChatBytes): Uint8Array {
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

describe('inflateIntoEngineInSteps', () => {
  // A chat text several steps long: one generated stretch over and over, each copy too far back for a match.
  const stretch = chatLikeText(300_000, 3);
  const text = new Uint8Array(Math.floor(INFLATE_STEP_BYTES * 3.5));
  for (let at = 0; at < text.length; at += stretch.length) text.set(stretch.subarray(0, text.length - at), at);
  const compressed = deflateRawSync(text);

  let turns = 0;
  /** Every step a turn of its own (the clock passes a turn's time at each reading), the turns counted. */
  function turnPerStep(onTurn: (turn: number) => void = () => {}): void {
    let now = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (now += TURN_MS));
    turns = 0;
    setEnginePause(async () => onTurn(++turns));
  }

  afterEach(() => {
    vi.restoreAllMocks();
    setEnginePause(nextTurn);
  });

  it("gives the bytes the one call gives, with the page's turns between its steps", async () => {
    turnPerStep();
    // The exact claim, and a short one: the block then grows between steps.
    for (const expected of [text.length, 10]) {
      const stepped = copied(await inflateIntoEngineInSteps(compressed, expected));
      expect(turns).toBeGreaterThanOrEqual(3);
      expect(Buffer.from(stepped).equals(Buffer.from(inflated(compressed, expected)))).toBe(true);
      expect(Buffer.from(stepped).equals(Buffer.from(text))).toBe(true);
    }
  });

  it('fails as the one call does', async () => {
    const cases = [
      { name: 'damaged', compressed: Uint8Array.of(0x07), expected: 10 },
      { name: 'cut', compressed: compressed.subarray(0, compressed.length >> 1), expected: text.length },
      { name: 'empty', compressed: new Uint8Array(0), expected: 0 },
      { name: 'too long', compressed, expected: 100, maxLength: 1000 },
      { name: 'too long after some steps', compressed, expected: 100, maxLength: text.length - 1 },
    ];
    for (const c of cases) {
      let once: unknown;
      try {
        inflateIntoEngine(c.compressed, c.expected, c.maxLength).release();
      } catch (error) {
        once = error;
      }
      expect(once, c.name).toBeInstanceOf(Error);
      const stepped = await inflateIntoEngineInSteps(c.compressed, c.expected, c.maxLength).then(
        () => undefined,
        (error: unknown) => error,
      );
      expect(stepped, c.name).toStrictEqual(once);
      expect(Object.getPrototypeOf(stepped), c.name).toBe(Object.getPrototypeOf(once));
    }
  });

  it('rejects with the reason of an abort mid-way, gives back all it took, and the engine goes on', async () => {
    const m = engineModule();
    const held = new Set<number>();
    const malloc = m._malloc;
    const free = m._free;
    vi.spyOn(m, '_malloc').mockImplementation((bytes) => {
      const pointer = malloc(bytes);
      held.add(pointer);
      return pointer;
    });
    vi.spyOn(m, '_free').mockImplementation((pointer) => {
      held.delete(pointer);
      return free(pointer);
    });
    const cancel = vi.spyOn(m, '_charlario_inflate_cancel');
    const controller = new AbortController();
    const reason = new DOMException('parado', 'AbortError');
    turnPerStep((turn) => {
      if (turn === 2) controller.abort(reason);
    });

    await expect(inflateIntoEngineInSteps(compressed, text.length, undefined, controller.signal)).rejects.toBe(reason);
    expect(turns).toBe(2);
    expect(cancel).toHaveBeenCalledTimes(1);
    expect(held.size).toBe(0);

    vi.restoreAllMocks();
    const after = copied(await inflateIntoEngineInSteps(compressed, text.length));
    expect(Buffer.from(after).equals(Buffer.from(text))).toBe(true);
  });
});

describe('DeflatedChatText.inflateInSteps', () => {
  it("names the entry for damaged data, and lets an abort's reason through as it is", async () => {
    const text = chatLikeText(10_000, 4);
    const entry = new DeflatedChatText(deflateRawSync(text), text.length, 'Chat de WhatsApp con Ana.txt');
    const damaged = new DeflatedChatText(Uint8Array.of(0x07), 10, 'roto.txt');
    await expect(damaged.inflateInSteps()).rejects.toThrow(
      'No pude leer «roto.txt» del .zip: los datos comprimidos están dañados',
    );
    expect(() => damaged.inflate()).toThrow('No pude leer «roto.txt» del .zip: los datos comprimidos están dañados');

    const controller = new AbortController();
    controller.abort();
    await expect(entry.inflateInSteps(controller.signal)).rejects.toBe(controller.signal.reason);
    expect(Buffer.from(copied(await entry.inflateInSteps())).equals(Buffer.from(text))).toBe(true);
  });
});
