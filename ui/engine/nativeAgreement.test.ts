// The native parser (build/bin/chat-dump) and the WebAssembly one must read every chat alike: the same generated
// texts through both, in the zone this run has (make test-ui runs it under Europe/Madrid and
// America/Argentina/Buenos_Aires; their local-time conversions are separate code in the two builds).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { initEngine, parseChatText } from './index';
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

describe(`native and WebAssembly parsers under TZ=${process.env.TZ ?? '(system zone)'}`, () => {
  it('agree across the clock changes of both zones', () => {
    for (const order of [undefined, 'DMY', 'MDY'] as const) {
      expect(asDump(parseChatText(CLOCK_CHANGES, order ? { dateOrder: order } : {}))).toEqual(native(CLOCK_CHANGES, order, 'clock.txt'));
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
