// The engine's parser in the page: delivery as message objects, and agreement with the reference
// reading of the rules on thousands of generated texts.
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { deflateRawSync } from 'node:zlib';
import { chatStats } from './chatStats';
import {
  ChatSearchIndex,
  containsLink,
  DeflatedChatText,
  EngineChat,
  EngineChatBytes,
  initEngine,
  normalizeQuery,
  parseChatText,
} from './index';
import { checkedAllocator, EngineMemoryError, engineModule, MAX_ENGINE_BLOCK, withUtf8 } from './module';
import { PARSE_STEP_BYTES } from './parseChatText';
import { PARSE_REQUEST, PARSE_REQUEST_BYTES } from './parseResultLayout';
import { setEnginePause } from './engineSteps';
import { setIndexSliceScheduler } from './searchText';
import { liveEngineHandles } from './testing/liveHandles';
import { MESSAGE_TYPES } from './types';
import type { ParsedChat } from './types';
import * as oracle from './testing/chatParserOracle';
import { generateChatText } from './testing/chatTextGenerator';
import { seededRandom } from './testing/seededRandom';

beforeAll(() => initEngine());

/** The chat with every message as plain fields (the engine's messages make text and date on first read). */
function comparable(chat: ParsedChat) {
  return {
    senders: chat.senders,
    detectedDateOrder: chat.detectedDateOrder,
    dateOrderAmbiguous: chat.dateOrderAmbiguous,
    messages: chat.messages.map(({ id, timestamp, sender, type, text, attachmentFileName }) =>
      attachmentFileName === undefined
        ? { id, timestamp: timestamp.getTime(), sender, type, text }
        : { id, timestamp: timestamp.getTime(), sender, type, text, attachmentFileName },
    ),
  };
}

describe('parseChatText', () => {
  it('delivers messages with dates, senders and attachments', () => {
    const chat = parseChatText('12/03/20, 10:15 - Juan: hola 😀\n13/03/20, 09:00 - Ana: <adjunto: foto.jpg>\n');
    expect(chat.messages).toHaveLength(2);
    expect(comparable(chat).messages[0]).toEqual({
      id: 0,
      timestamp: new Date(2020, 2, 12, 10, 15, 0).getTime(),
      sender: 'Juan',
      type: 'text',
      text: 'hola 😀',
    });
    expect('attachmentFileName' in chat.messages[0]).toBe(false);
    // Text and date are made once: every read gives the same objects.
    expect(chat.messages[0].timestamp).toBe(chat.messages[0].timestamp);
    expect(chat.messages[0].timestampMs).toBe(new Date(2020, 2, 12, 10, 15, 0).getTime());
    expect(JSON.parse(JSON.stringify(chat.messages[1]))).toEqual({
      id: 1,
      timestamp: new Date(2020, 2, 13, 9, 0, 0).toISOString(),
      sender: 'Ana',
      type: 'image',
      text: '',
      attachmentFileName: 'foto.jpg',
    });
    expect(chat.messages[1]).toMatchObject({ type: 'image', text: '', attachmentFileName: 'foto.jpg' });
    expect(chat.senders).toEqual(['Juan', 'Ana']);
    expect(chat.detectedDateOrder).toBe('DMY');
    expect(chat.dateOrderAmbiguous).toBe(false);
  });

  it('forces the other date order and keeps the detected one', () => {
    const text = '05/01/20, 10:00 - A: x\n01/02/20, 10:00 - B: y\n';
    const chat = parseChatText(text, { dateOrder: 'MDY' });
    expect(chat.messages[0].timestamp).toEqual(new Date(2020, 4, 1, 10, 0, 0));
    expect(chat.detectedDateOrder).toBe('DMY');
    expect(chat.dateOrderAmbiguous).toBe(true);
  });

  it('reads lone surrogates as replacement characters', () => {
    const chat = parseChatText('12/03/20, 10:15 - Juan: a\uD800b');
    expect(chat.messages[0].text).toBe('a\uFFFDb');
  });

  it('builds the same search index in the parse call as from the delivered messages', () => {
    const text =
      '12/03/20, 10:15 - Juan: Hola ÁRBOL\n12/03/20, 10:16 - Ana: <adjunto: arbol.jpg>\n12/03/20, 10:17 - Ana: nada\n';
    const handle = EngineChat.parse(text);
    const { parsed: chat, searchIndex: index } = handle;
    const fromMessages = ChatSearchIndex.build(chat.messages);
    try {
      expect(comparable(chat)).toEqual(comparable(parseChatText(text)));
      for (const query of ['arbol', 'ana', 'juan', 'zzz']) {
        expect(Array.from(index.find(normalizeQuery(query)))).toEqual(
          Array.from(fromMessages.find(normalizeQuery(query))),
        );
      }
      expect(Array.from(index.find('arbol'))).toEqual([0, 1]);
    } finally {
      handle.dispose();
      fromMessages.dispose();
    }
  });

  it('reads the texts from the engine until disposed of, and refuses every read of the engine after', () => {
    const text = '12/03/20, 10:15 - Juan: primero\n12/03/20, 10:16 - Ana: segundo\n12/03/20, 10:17 - Ana: tercero\n';
    const handle = EngineChat.parse(text);
    const { parsed: chat, searchIndex: index } = handle;
    expect(chat.messages[0].text).toBe('primero');
    handle.dispose();
    // Another chat takes the freed room; what was read before stays, nothing is read from the room again.
    const other = EngineChat.parse(text.replace(/o\b/g, 'X'));
    try {
      expect([chat.messages[0].text, chat.messages[0].sender]).toEqual(['primero', 'Juan']);
      const reads: [string, () => unknown][] = [
        ['a message not read before', () => chat.messages[1]],
        ['the date of one read before', () => chat.messages[0].timestamp],
        ['the columns', () => chat.columns.idsWhere(undefined, undefined, -Infinity, Infinity)],
        ['the figures', () => chatStats(chat)],
        ['a search', () => index.find('segundo')],
        ['the first hits', () => index.hits('segundo', 20)],
      ];
      for (const [what, read] of reads) expect(read, what).toThrow('read after dispose');
      expect(other.parsed.messages[1].text).toBe('segundX');
      // Building what is left is no read: a build scheduled before the close just stops.
      index.prepare();
      handle.dispose();
    } finally {
      other.dispose();
    }
  });

  it('releases the records, texts, bytes and index of a chat in one dispose, leaving no engine handle', async () => {
    const slices: (() => void)[] = [];
    setIndexSliceScheduler((slice) => slices.push(slice));
    const before = liveEngineHandles();
    try {
      const text = generateChatText(seededRandom(11));
      const bytes = new EngineChatBytes(0);
      bytes.append(new TextEncoder().encode(text));
      const chats = [EngineChat.parse(text), EngineChat.parse(bytes), EngineChat.parse(text, { dateOrder: 'MDY' })];
      bytes.release(); // the gatherer's reference: the chat holds its own
      const own = ChatSearchIndex.build(chats[0].parsed.messages);
      // One chat searched before its build, one built to the end, one whose build is cut short by the close.
      chats[0].searchIndex.hits('a', 20);
      chats[1].searchIndex.prepare();
      const built = chats[1].searchIndex.whenBuilt();
      while (slices.length > 0) slices.shift()?.();
      chats[2].searchIndex.prepare();
      const cut = chats[2].searchIndex.whenBuilt();
      expect(liveEngineHandles()).toBe(before + 4);
      for (const chat of chats) chat.dispose();
      own.dispose();
      while (slices.length > 0) slices.shift()?.();
      // Whoever waits for a build hears how it ended; an index never being built answers at once.
      expect([await built, await cut, await chats[0].searchIndex.whenBuilt()]).toEqual([true, false, false]);
      expect(() => bytes.view()).toThrow();
      expect(liveEngineHandles()).toBe(before);
      // A second dispose frees nothing twice.
      for (const chat of chats) chat.dispose();
      own.dispose();
      expect(liveEngineHandles()).toBe(before);
    } finally {
      setIndexSliceScheduler((slice) => setTimeout(slice, 0));
    }
  });

  it('parses bytes gathered in the engine where they lie, and keeps them while a parse of them lives', () => {
    const text = new TextEncoder().encode('03/12/20, 10:15 - Juan: hola\n04/12/20, 10:16 - Ana: <adjunto: a.jpg>\n');
    const bytes = new EngineChatBytes(4);
    bytes.append(text.subarray(0, 10));
    bytes.append(text.subarray(10)); // past the expected length: the block grows
    const first = EngineChat.parse(bytes);
    bytes.release(); // the gatherer's reference: the parse holds its own
    const again = EngineChat.parse(bytes, { dateOrder: 'MDY' });
    first.dispose();
    expect(Array.from(bytes.view())).toEqual(Array.from(text));
    expect(comparable(again.parsed)).toEqual(comparable(parseChatText(text, { dateOrder: 'MDY' })));
    expect(again.parsed.messages[1].attachmentFileName).toBe('a.jpg');
    again.dispose();
    expect(() => bytes.view()).toThrow();
  });

  it('parses a deflated text as often as asked, inflating it in the engine each time', () => {
    const text = '03/12/20, 10:15 - Juan: hola\n04/12/20, 10:16 - Ana: <adjunto: a.jpg>\n';
    const length = Buffer.byteLength(text);
    const deflated = new DeflatedChatText(deflateRawSync(text), length, '_chat.txt');
    for (const dateOrder of ['DMY', 'MDY'] as const) {
      const chat = EngineChat.parse(deflated, { dateOrder });
      expect(comparable(chat.parsed)).toEqual(comparable(parseChatText(text, { dateOrder })));
      chat.dispose();
    }
    const damaged = new DeflatedChatText(new Uint8Array([0xff, 0xff]), 5, '_chat.txt');
    expect(() => EngineChat.parse(damaged)).toThrow(
      'No pude leer «_chat.txt» del .zip: los datos comprimidos están dañados',
    );
    // Data longer than the archive claims is refused, not read past its claim.
    const lying = new DeflatedChatText(deflateRawSync(text), length - 1, '_chat.txt');
    expect(() => EngineChat.parse(lying)).toThrow(EngineMemoryError);
  });

  it('offers the numbers of every message by id, from the engine or from a copy', () => {
    const text = generateChatText(seededRandom(7));
    const kept = EngineChat.parse(text);
    try {
      for (const chat of [parseChatText(text), kept.parsed]) {
        const { messages, senders, columns } = chat;
        expect(messages.length).toBeGreaterThan(10);
        const { timeAt, typeAt, readTimesAndTypes, idsWhere } = columns!;
        expect(messages.map((_, id) => [timeAt(id), typeAt(id)])).toEqual(
          messages.map((m) => [m.timestamp.getTime(), MESSAGE_TYPES.indexOf(m.type)]),
        );
        // A slice of a list of ids, out of order, read in one call.
        const ids = Uint32Array.from(messages, (_, k) => (k * 7) % messages.length);
        const times = new Float64Array(ids.length - 2);
        const types = new Uint8Array(ids.length - 2);
        readTimesAndTypes(ids, 1, ids.length - 1, times, types);
        expect(Array.from(times, (t, k) => [t, types[k]])).toEqual(
          Array.from(ids.subarray(1, -1), (id) => [timeAt(id), typeAt(id)]),
        );
        const middle = messages[messages.length >> 1].timestamp.getTime();
        const wanted = [
          { sender: undefined, type: undefined, from: -Infinity, to: Infinity },
          { sender: 0, type: undefined, from: -Infinity, to: middle },
          { sender: -1, type: 0, from: middle, to: Infinity },
          { sender: undefined, type: MESSAGE_TYPES.indexOf('image'), from: middle, to: middle + 86_400_000 },
          { sender: -2, type: undefined, from: -Infinity, to: Infinity },
        ];
        for (const { sender, type, from, to } of wanted) {
          const expected = messages
            .filter(
              (m) =>
                (sender === undefined || senders.indexOf(m.sender) === sender) &&
                (type === undefined || MESSAGE_TYPES[type] === m.type),
            )
            .filter((m) => m.timestamp.getTime() >= from && m.timestamp.getTime() <= to)
            .map((m) => m.id);
          expect(Array.from(idsWhere(sender, type, from, to))).toEqual(expected);
        }
      }
    } finally {
      kept.dispose();
    }
  });

  it('tells links', () => {
    expect(containsLink('mirá www.x.com')).toBe(true);
    expect(containsLink('https:// nada')).toBe(false);
  });
});

describe('EngineChat.parseInSteps', () => {
  // A text of several parse steps, from the generator's chats one after another.
  const longText = (() => {
    let text = '';
    for (let seed = 1; text.length < 3 * PARSE_STEP_BYTES; seed++) text += generateChatText(seededRandom(seed)) + '\n';
    return text;
  })();
  afterEach(() => setEnginePause());

  it('parses a chat of many steps as one call does, from a string, engine bytes and a deflated entry', async () => {
    let turns = 0;
    setEnginePause(async () => {
      turns++;
    }, 0);
    const bytes = new EngineChatBytes(0);
    bytes.append(new TextEncoder().encode(longText));
    const deflated = new DeflatedChatText(deflateRawSync(longText), Buffer.byteLength(longText), '_chat.txt');
    const before = liveEngineHandles();
    for (const dateOrder of [undefined, 'MDY'] as const) {
      const whole = comparable(parseChatText(longText, { dateOrder }));
      for (const input of [longText, bytes, deflated]) {
        const turnsBefore = turns;
        const chat = await EngineChat.parseInSteps(input, { dateOrder });
        expect(turns - turnsBefore).toBeGreaterThanOrEqual(3);
        expect(comparable(chat.parsed)).toEqual(whole);
        chat.dispose();
      }
    }
    bytes.release();
    expect(liveEngineHandles()).toBe(before);
  });

  it('stops at the next turn once cancelled, keeping nothing and leaving the engine usable', async () => {
    const bytes = new EngineChatBytes(0);
    bytes.append(new TextEncoder().encode(longText));
    const deflated = new DeflatedChatText(deflateRawSync(longText), Buffer.byteLength(longText), '_chat.txt');
    const before = liveEngineHandles();
    const reason = new Error('cancelado');
    // Cancelled before the start, after the first step, and after the fourth (when the text is inflated first,
    // that is during its inflate).
    for (const turnsBeforeCancel of [0, 1, 4]) {
      for (const input of [longText, bytes, deflated]) {
        const controller = new AbortController();
        let turns = 0;
        setEnginePause(async () => {
          if (++turns === turnsBeforeCancel) controller.abort(reason);
        }, 0);
        if (turnsBeforeCancel === 0) controller.abort(reason);
        await expect(EngineChat.parseInSteps(input, {}, controller.signal)).rejects.toBe(reason);
        expect(liveEngineHandles()).toBe(before);
      }
    }
    // The kept bytes are still there, and still the gatherer's alone.
    expect(new TextDecoder().decode(bytes.view())).toBe(longText);
    bytes.release();
    expect(() => bytes.view()).toThrow();
    setEnginePause();
    const chat = await EngineChat.parseInSteps(deflated);
    expect(chat.parsed.messages.length).toBe(parseChatText(longText).messages.length);
    chat.dispose();
  });
});

describe('the engine boundary', () => {
  it('parses the raw bytes of an archive entry like their decoded text, malformed UTF-8 and byte-order mark included', () => {
    const encoded = new TextEncoder().encode('\uFEFF12/03/20, 10:15 - Juan: hola\n12/03/20, 10:16 - Ana: a');
    // 0xFF and a truncated 3-byte sequence (E2 82) are malformed; each reads as one U+FFFD.
    const bytes = new Uint8Array([
      ...encoded,
      0xff,
      0x62,
      0xe2,
      0x82,
      0x0a,
      ...new TextEncoder().encode('13/03/20, 09:00 - Juan: ñ'),
    ]);
    const decoded = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
    expect(comparable(parseChatText(bytes))).toEqual(comparable(parseChatText(decoded)));
    expect(parseChatText(bytes).messages[1].text).toBe('a\uFFFDb\uFFFD');
    expect(comparable(parseChatText(bytes, { dateOrder: 'MDY' }))).toEqual(
      comparable(parseChatText(decoded, { dateOrder: 'MDY' })),
    );
  });

  it('never lets a failed or oversized allocation through to a write', () => {
    const calls: number[] = [];
    const failing = checkedAllocator((bytes) => (calls.push(bytes), 0));
    const cases = [-1, 1.5, Number.NaN, MAX_ENGINE_BLOCK + 1, 2 ** 32, 2 ** 32 + 8, 9e15];
    for (const bytes of cases) expect(() => failing(bytes)).toThrow(EngineMemoryError);
    expect(calls).toEqual([]);
    expect(() => failing(16)).toThrow(EngineMemoryError);
    expect(calls).toEqual([16]);
    // Addresses above 2 GiB arrive as negative 32-bit numbers and are handed on unsigned.
    expect(checkedAllocator(() => -2147483648)(8)).toBe(2 ** 31);
  });

  it('makes the search index of a chat again at the next search when the engine had no memory for it', () => {
    const module = engineModule();
    const chat = EngineChat.parse('12/03/20, 10:15 - Juan: hola\n12/03/20, 10:16 - Ana: chau\n');
    const make = module._charlario_chat_search_index;
    module._charlario_chat_search_index = () => 0;
    try {
      chat.searchIndex.prepare();
      expect(Array.from(chat.searchIndex.find('chau'))).toEqual([]);
    } finally {
      module._charlario_chat_search_index = make;
    }
    expect(Array.from(chat.searchIndex.find('chau'))).toEqual([1]);
    chat.dispose();
  });

  it('refuses a chat too large for the engine and stays usable for the next one', () => {
    const module = engineModule();
    // A length whose parse could never fit in 4 GiB: refused before a byte of it is read (the engine frees
    // the block it was handed over, as after every parse that takes its input).
    const request = module._malloc(PARSE_REQUEST_BYTES);
    const words = request >>> 2;
    module.HEAPU32[words + PARSE_REQUEST.text] = module._malloc(16);
    module.HEAPU32[words + PARSE_REQUEST.length] = 0x6000_0000;
    module.HEAP32[words + PARSE_REQUEST.dateOrder] = -1;
    module.HEAPU32[words + PARSE_REQUEST.checkUtf8] = 1;
    module.HEAPU32[words + PARSE_REQUEST.takeText] = 1;
    expect(module._charlario_parse_chat(request)).toBe(0);
    module._free(request);
    // The page turns that refusal, or an allocation that fails on the way in, into EngineMemoryError.
    const parse = module._charlario_parse_chat;
    module._charlario_parse_chat = () => 0;
    try {
      expect(() => EngineChat.parse('12/03/20, 10:15 - Juan: hola')).toThrow(EngineMemoryError);
    } finally {
      module._charlario_parse_chat = parse;
    }
    const malloc = module._malloc;
    module._malloc = checkedAllocator(() => 0);
    try {
      expect(() => parseChatText('12/03/20, 10:15 - Juan: hola')).toThrow(EngineMemoryError);
      expect(() => withUtf8('x', () => 1)).toThrow(EngineMemoryError);
      expect(() => normalizeQuery('Árbol')).toThrow(EngineMemoryError);
    } finally {
      module._malloc = malloc;
    }
    expect(parseChatText('12/03/20, 10:15 - Juan: hola').messages[0].text).toBe('hola');
    expect(normalizeQuery('Árbol')).toBe('arbol');
  });
});

describe('parseChatText against the reference reading', () => {
  it('agrees on generated texts', () => {
    const seed = Number(process.env.CHAT_SEED ?? Date.now() % 1_000_000);
    console.info(`generated chat texts from seed ${seed} (CHAT_SEED=${seed} repeats them)`);
    const random = seededRandom(seed);
    for (let i = 0; i < 3000; i++) {
      const text = generateChatText(random);
      const order = i % 3 === 0 ? undefined : i % 3 === 1 ? ('DMY' as const) : ('MDY' as const);
      const options = order ? { dateOrder: order } : {};
      const expected = comparable(oracle.parseChatText(text, options));
      const actual = comparable(parseChatText(text, options));
      if (JSON.stringify(actual) !== JSON.stringify(expected)) {
        // Reproduce with CHAT_SEED=<seed>; the failing text is shown in the diff's context.
        expect({ seed, text, actual }).toEqual({ seed, text, actual: expected });
      }
    }
  }, 120_000);
});
