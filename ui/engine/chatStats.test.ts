// A chat's figures from the engine against a plain count over the message objects, on generated chats.
import { beforeAll, describe, expect, it } from 'vitest';

import { chatStats } from './chatStats';
import type { ChatStats } from './chatStats';
import { initEngine } from './module';
import { EngineChat } from './engineChat';
import { plainChat } from './plainChat';
import { generateChatText } from './testing/chatTextGenerator';
import { seededRandom } from './testing/seededRandom';
import type { ParsedChat } from './types';

beforeAll(() => initEngine());

/** The figures counted one message at a time with the page's own calendar. */
function referenceStats(chat: ParsedChat) {
  const perSender = new Array<number>(chat.senders.length).fill(0);
  const weekHours = new Array<number>(7 * 24).fill(0);
  const days = new Map<string, { count: number; earliest: number; order: number }>();
  const months = new Map<number, number>();
  const kinds = { image: 0, video: 0, audio: 0, doc: 0 } as Record<string, number>;
  let first = Infinity;
  let last = -Infinity;
  for (const m of chat.messages) {
    const t = m.timestamp;
    first = Math.min(first, t.getTime());
    last = Math.max(last, t.getTime());
    if (m.sender !== '') perSender[chat.senders.indexOf(m.sender)]++;
    if (m.attachmentFileName !== undefined && m.type in kinds) kinds[m.type]++;
    weekHours[((t.getDay() + 6) % 7) * 24 + t.getHours()]++;
    const key = `${t.getFullYear()}-${t.getMonth()}-${t.getDate()}`;
    const order = new Date(t.getFullYear(), t.getMonth(), t.getDate()).getTime();
    const day = days.get(key) ?? { count: 0, earliest: Infinity, order };
    day.count++;
    day.earliest = Math.min(day.earliest, t.getTime());
    days.set(key, day);
    const month = t.getFullYear() * 12 + t.getMonth();
    months.set(month, (months.get(month) ?? 0) + 1);
  }
  const busiest = [...days.values()].sort((a, b) => b.count - a.count || a.order - b.order)[0];
  const firstMonth = Math.min(...months.keys());
  const monthSpan = months.size === 0 ? 0 : Math.max(...months.keys()) - firstMonth + 1;
  return {
    messageCount: chat.messages.length,
    imageCount: kinds.image,
    videoCount: kinds.video,
    audioCount: kinds.audio,
    docCount: kinds.doc,
    dayCount: days.size,
    busiestDayMs: busiest?.earliest ?? 0,
    busiestDayCount: busiest?.count ?? 0,
    firstMs: chat.messages.length === 0 ? 0 : first,
    lastMs: chat.messages.length === 0 ? 0 : last,
    perSender,
    weekHours,
    perMonth: Array.from({ length: monthSpan }, (_, i) => months.get(firstMonth + i) ?? 0),
  };
}

function comparable(stats: ChatStats) {
  const { firstMonth: _firstMonth, perSender, weekHours, perMonth, ...figures } = stats;
  return { ...figures, perSender: [...perSender], weekHours: [...weekHours], perMonth: [...perMonth] };
}

describe('chatStats', () => {
  it('counts generated chats as a count over their messages does, from the records and from plain messages', () => {
    const seed = Math.floor(Math.random() * 2 ** 31);
    const random = seededRandom(seed);
    for (let i = 0; i < 40; i++) {
      const handle = EngineChat.parse(generateChatText(random));
      const chat = handle.parsed;
      try {
        const expected = referenceStats(chat);
        expect(comparable(chatStats(chat)), `generated chat ${i} from seed ${seed}`).toEqual(expected);
        const plain = plainChat(
          chat.messages.map(({ id, timestamp, sender, type, text, attachmentFileName }) => ({
            id,
            timestamp,
            sender,
            type,
            text,
            attachmentFileName,
          })),
          { senders: chat.senders },
        );
        expect(comparable(chatStats(plain)), `plain chat ${i} from seed ${seed}`).toEqual(expected);
      } finally {
        handle.dispose();
      }
    }
  });

  it('names the first month and reads an empty chat as no figures', () => {
    const handle = EngineChat.parse('05/03/24, 09:05 - Ana: hola\n01/05/24, 10:00 - ana: chau\n');
    const stats = chatStats(handle.parsed);
    expect(stats.firstMonth).toBe(2024 * 12 + 2);
    expect([...stats.perMonth]).toEqual([1, 0, 1]);
    expect([...stats.perSender]).toEqual([1, 1]);
    handle.dispose();
    // Once released the records are gone: counting them is refused rather than read from freed memory.
    expect(() => chatStats(handle.parsed)).toThrow();
    expect(chatStats(plainChat([])).messageCount).toBe(0);
  });
});
