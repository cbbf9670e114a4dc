// The engine's parser in the page: delivery as message objects, and agreement with the reference
// reading of the rules on thousands of generated texts.
import { beforeAll, describe, expect, it } from 'vitest';

import { ChatSearchIndex, containsLink, initEngine, normalizeQuery, parseChatText, parseChatTextWithIndex } from './index';
import type { ParsedChat } from './types';
import * as oracle from './testing/chatParserOracle';
import { generateChatText } from './testing/chatTextGenerator';
import { seededRandom } from './testing/seededRandom';

beforeAll(() => initEngine());

function comparable(chat: ParsedChat) {
  return {
    ...chat,
    messages: chat.messages.map((m) => ({ ...m, timestamp: m.timestamp.getTime() })),
  };
}

describe('parseChatText', () => {
  it('delivers messages with dates, senders and attachments', () => {
    const chat = parseChatText('12/03/20, 10:15 - Juan: hola 😀\n13/03/20, 09:00 - Ana: <adjunto: foto.jpg>\n');
    expect(chat.messages).toHaveLength(2);
    expect(chat.messages[0]).toEqual({
      id: 0,
      timestamp: new Date(2020, 2, 12, 10, 15, 0),
      sender: 'Juan',
      type: 'text',
      text: 'hola 😀',
    });
    expect(chat.messages[0]).not.toHaveProperty('attachmentFileName');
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
    const text = '12/03/20, 10:15 - Juan: Hola ÁRBOL\n12/03/20, 10:16 - Ana: <adjunto: arbol.jpg>\n12/03/20, 10:17 - Ana: nada\n';
    const { chat, index } = parseChatTextWithIndex(text);
    const fromMessages = ChatSearchIndex.build(chat.messages);
    try {
      expect(chat).toEqual(parseChatText(text));
      for (const query of ['arbol', 'ana', 'juan', 'zzz']) {
        expect(Array.from(index.find(normalizeQuery(query)))).toEqual(Array.from(fromMessages.find(normalizeQuery(query))));
      }
      expect(Array.from(index.find('arbol'))).toEqual([0, 1]);
    } finally {
      index.dispose();
      fromMessages.dispose();
    }
  });

  it('tells links', () => {
    expect(containsLink('mirá www.x.com')).toBe(true);
    expect(containsLink('https:// nada')).toBe(false);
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
