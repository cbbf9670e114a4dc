// The native parser (build/bin/chat-dump) and the WebAssembly one must read every chat alike: the same generated
// texts through both, in the zone this run has (make test-ui runs it under Europe/Madrid and
// America/Argentina/Buenos_Aires; their local-time conversions are separate code in the two builds). Their
// search indexes must find what the search keys hold, the page's before and after its build in slices.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { EngineChat, initEngine, normalizeQuery, parseChatText, searchKeyOf } from './index';
import { setIndexSliceScheduler } from './searchText';
import type { DateOrder, ParsedChat } from './types';
import { generateChatText } from './testing/chatTextGenerator';
import { seededRandom } from './testing/seededRandom';

const CHAT_DUMP = fileURLToPath(new URL('../../build/bin/chat-dump', import.meta.url));
const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** The wasm result in chat-dump's JSON form: timestamps as the local civil time they stand for. */
function asDump(chat: ParsedChat) {
  return {
    messages: chat.messages.map(({ id, timestamp: t, sender, type, text, attachmentFileName }) => {
      const timestamp = `${pad(t.getFullYear(), 4)}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}T${pad(t.getHours())}:${pad(t.getMinutes())}:${pad(t.getSeconds())}`;
      return attachmentFileName === undefined
        ? { id, timestamp, sender, type, text }
        : { id, timestamp, sender, type, text, attachmentFileName };
    }),
    senders: chat.senders,
    detectedDateOrder: chat.detectedDateOrder,
    dateOrderAmbiguous: chat.dateOrderAmbiguous,
  };
}

// Days on which clocks jump in one of the two zones (Madrid 2020; Buenos Aires' last summer time, 2008–2009),
// hours that do not exist or exist twice, and the carry-over of impossible fields across them.
const CLOCK_CHANGES = [
  '29/03/20, 01:59 - Juan: antes del salto',
  '29/03/20, 02:30 - Juan: hora que no existe en Madrid',
  '25/10/20, 02:30 - Ana: hora doble en Madrid',
  '19/10/08, 00:30 - Ana: hora que no existe en Buenos Aires',
  '15/03/09, 23:59:60 - Ana: segundo de más',
  '31/12/69, 24:00 - Juan: medianoche de fin de año',
  '1/1/1970 00:00 - Juan: época',
  '[28/3/21, 2:15:00 a. m.] Juan: 12 horas',
].join('\n');

let dir: string;
beforeAll(async () => {
  if (!existsSync(CHAT_DUMP)) throw new Error(`${CHAT_DUMP} is missing: build the native tools first (make build)`);
  dir = mkdtempSync(join(tmpdir(), 'charlario-agreement-'));
  await initEngine();
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function native(text: string, order: DateOrder | undefined, name: string): unknown {
  const file = join(dir, name);
  writeFileSync(file, text);
  return JSON.parse(execFileSync(CHAT_DUMP, order ? ['--order', order, file] : [file], { encoding: 'utf8' }));
}

function nativeSearch(text: string, query: string, name: string): number[] {
  const file = join(dir, name);
  writeFileSync(file, text);
  return JSON.parse(execFileSync(CHAT_DUMP, ['--search', query, file], { encoding: 'utf8' })) as number[];
}

/** The page's index of `text` asked for each query, before its build and once built; with the key-by-key answer. */
function pageSearch(
  text: string,
  queries: readonly string[],
): { reference: number[]; before: number[]; after: number[] }[] {
  const handle = EngineChat.parse(text);
  const { parsed: chat, searchIndex: index } = handle;
  const slices: (() => void)[] = [];
  setIndexSliceScheduler((slice) => slices.push(slice));
  try {
    const ask = () => queries.map((q) => Array.from(index.find(normalizeQuery(q))));
    const before = ask();
    index.prepare();
    while (slices.length > 0) slices.shift()?.();
    const after = ask();
    return queries.map((q, k) => {
      const norm = normalizeQuery(q);
      const reference = chat.messages.filter((m) => norm !== '' && searchKeyOf(m).includes(norm)).map((m) => m.id);
      return { reference, before: before[k], after: after[k] };
    });
  } finally {
    setIndexSliceScheduler((slice) => setTimeout(slice, 0));
    handle.dispose();
  }
}

// A chat whose first and last messages, senders, attachment names, links and accents the queries aim at.
const SEARCHED_CHAT = [
  '03/08/21, 12:30 - Ana: zanahoria',
  '03/08/21, 12:31 - Juan Pérez: Mañana llevo el carbón',
  '03/08/21, 12:32 - Lucía: che, ¿vieron esto? https://ejemplo.com.ar/nota?id=99',
  '03/08/21, 12:33 - Ana: 00000012-PHOTO-2021-08-03-12-33-00.jpg (archivo adjunto)',
  '03/08/21, 12:34 - Juan Pérez: ÑANDÚ',
  'segunda línea',
  '03/08/21, 12:35 - Los mensajes y las llamadas están cifrados de extremo a extremo.',
  '03/08/21, 12:36 - Lucía: CHE último',
].join('\n');

describe('native and WebAssembly search indexes', () => {
  it('find what the search keys hold, for queries of every length and part', () => {
    const queries = [
      'a', // one byte: nearly everything
      'Z', // one byte, only in the first message
      'ch', // two bytes
      'che', // three, in two letter cases
      'mañana', // accents
      'MANANA',
      'juan', // a sender
      'perez',
      'jpg', // an attachment name
      'photo-2021',
      'nota?id=99', // inside a link
      'https://ejemplo',
      'zanahoria', // the first message
      'último', // the last one
      'nandu', // a part's first line
      'segunda linea', // its last line
      'lucia: che', // never across a sender and its text
      'cifrados', // a notice
      'zapallito',
    ];
    const page = pageSearch(SEARCHED_CHAT, queries);
    queries.forEach((q, k) => {
      const { reference, before, after } = page[k];
      expect({ q, before, after, native: nativeSearch(SEARCHED_CHAT, q, 'searched.txt') }).toEqual({
        q,
        before: reference,
        after: reference,
        native: reference,
      });
    });
    expect(page[queries.indexOf('zanahoria')].reference).toEqual([0]);
  });

  it('agree on generated chats, with queries cut from their texts', () => {
    const seed = Number(process.env.CHAT_SEED ?? Date.now() % 1_000_000);
    console.info(`search over generated chats from seed ${seed} (CHAT_SEED=${seed} repeats them)`);
    const random = seededRandom(seed);
    for (let i = 0; i < 12; i++) {
      const text = generateChatText(random);
      const queries = Array.from({ length: 8 }, () => {
        const at = Math.floor(random() * text.length);
        return text.slice(at, at + 1 + Math.floor(random() * 6)).split('\n')[0];
      }).filter((q) => q.trim() !== '');
      const page = pageSearch(text, queries);
      queries.forEach((q, k) => {
        const { reference, before, after } = page[k];
        const native = nativeSearch(text, q, `search-${i}.txt`);
        if (JSON.stringify([before, after, native]) !== JSON.stringify([reference, reference, reference])) {
          expect({ seed, i, q, before, after, native }).toEqual({
            seed,
            i,
            q,
            before: reference,
            after: reference,
            native: reference,
          });
        }
      });
    }
  }, 60_000);
});

describe(`native and WebAssembly parsers under TZ=${process.env.TZ ?? '(system zone)'}`, () => {
  it('agree across the clock changes of both zones', () => {
    for (const order of [undefined, 'DMY', 'MDY'] as const) {
      expect(asDump(parseChatText(CLOCK_CHANGES, order ? { dateOrder: order } : {}))).toEqual(
        native(CLOCK_CHANGES, order, 'clock.txt'),
      );
    }
  });

  it('agree on generated chats', () => {
    const seed = Number(process.env.CHAT_SEED ?? Date.now() % 1_000_000);
    console.info(`generated chat texts from seed ${seed} (CHAT_SEED=${seed} repeats them)`);
    const random = seededRandom(seed);
    for (let i = 0; i < 150; i++) {
      const text = generateChatText(random);
      const order = i % 3 === 0 ? undefined : i % 3 === 1 ? ('DMY' as const) : ('MDY' as const);
      const expected = native(text, order, `chat-${i}.txt`);
      const actual = asDump(parseChatText(text, order ? { dateOrder: order } : {}));
      if (JSON.stringify(actual) !== JSON.stringify(expected)) {
        // Reproduce with CHAT_SEED=<seed>; the failing text is shown in the diff's context.
        expect({ seed, i, text, actual }).toEqual({ seed, i, text, actual: expected });
      }
    }
  }, 60_000);
});
