import { describe, expect, it } from 'vitest';
import { plainChat, type PlainMessage } from '../engine/plainChat';
import type { MessageType, ParsedChat } from '../engine/types';
import { lazyList } from '../engine/lazyList';
import { wholeChatList, type ShownList } from './shownList';
import { ESTIMATE_SHIFT, ROW_ESTIMATES, TimelineRows } from './timelineRows';

const at = (id: number, y: number, m: number, d: number, type: MessageType = 'text'): PlainMessage => ({
  id,
  timestamp: new Date(y, m, d, 12, id % 60),
  sender: type === 'system' ? '' : 'Ana',
  type,
  text: `m${id}`,
});

/** The rows of a whole chat of `messages`. */
function rowsOf(messages: PlainMessage[], dayKeyIds = new Map<string, number>()) {
  const chat = plainChat(messages);
  return new TimelineRows(wholeChatList(chat), chat.columns, dayKeyIds);
}

/** The rows of the messages `picked` (ids) of `chat`. */
function pickedRows(chat: ParsedChat, picked: number[], dayKeyIds = new Map<string, number>()) {
  const ids = Uint32Array.from(picked);
  const list: ShownList = {
    ids,
    messages: lazyList(ids.length, (k) => chat.messages[ids[k]]),
    chatLength: chat.messages.length,
  };
  return new TimelineRows(list, chat.columns, dayKeyIds);
}

const keys = (rows: TimelineRows) => Array.from({ length: rows.count }, (_, i) => rows.row(i).key);

describe('TimelineRows', () => {
  it.each([
    {
      name: 'one day',
      days: [
        [2024, 2, 5],
        [2024, 2, 5],
        [2024, 2, 5],
      ],
      keys: ['d2024-2-5', 'm0', 'm1', 'm2'],
      messageRows: [1, 2, 3],
    },
    {
      name: 'a day that comes back gets its own divider with a distinct key',
      days: [
        [2024, 0, 1],
        [2024, 0, 2],
        [2024, 0, 1],
        [2024, 0, 1],
        [2024, 0, 2],
      ],
      keys: ['d2024-0-1', 'm0', 'd2024-0-2', 'm1', 'd2024-0-1~2', 'm2', 'm3', 'd2024-0-2~2', 'm4'],
      messageRows: [1, 3, 5, 6, 8],
    },
    { name: 'no messages', days: [], keys: [], messageRows: [] },
  ])('$name', ({ days, keys: expected, messageRows }) => {
    const rows = rowsOf(days.map(([y, m, d], i) => at(i, y, m, d)));
    expect(keys(rows)).toEqual(expected);
    expect(messageRows.map((_, i) => rows.rowOf(i))).toEqual(messageRows);
    expect(messageRows.map((row) => rows.messageAt(row))).toEqual(messageRows.map((_, i) => i));
    // Every key is unique, as the list's height memory needs, and leads back to its row.
    const keyIds = Array.from({ length: rows.count }, (_, i) => rows.keyId(i));
    expect(new Set(keyIds).size).toBe(rows.count);
    expect(keyIds.map((key) => rows.rowOfKey(key))).toEqual(keyIds.map((_, i) => i));
  });

  it('splits days at local midnight and labels a divider with its first message', () => {
    const messages = [0, 1, 2].map((id) => ({
      ...at(id, 2024, 2, 5),
      timestamp: new Date(2024, 2, 5 + Math.floor(id / 2), id === 1 ? 23 : 0, 59, 59),
    }));
    const rows = rowsOf(messages);
    expect(keys(rows)).toEqual(['d2024-2-5', 'm0', 'm1', 'd2024-2-6', 'm2']);
    expect(rows.row(3)).toMatchObject({ kind: 'day', date: messages[2].timestamp });
  });

  it('estimates heights by kind, in blocks as row by row, and keeps day key numbers across row models of one list', () => {
    const kinds: MessageType[] = ['system', 'image', 'video', 'audio', 'text', 'link', 'doc'];
    const rows = rowsOf(kinds.map((type, i) => at(i, 2024, 0, 1, type)));
    const each = Array.from({ length: rows.count }, (_, i) => rows.estimate(i));
    expect(each).toEqual([ROW_ESTIMATES.day, 48, 280, 280, 100, 72, 72, 72]);
    const blocks = rows.estimateBlocks(1);
    expect(Array.from(blocks.subarray(0, 5))).toEqual([0, 48 + 48, 96 + 560, 656 + 172, 828 + 144]);

    // The blocks summed while the rows are built, with dividers falling on both sides of block edges.
    const many = rowsOf(Array.from({ length: 700 }, (_, i) => at(i, 2024, 0, 1 + Math.floor(i / 45), kinds[i % 7])));
    const size = 1 << ESTIMATE_SHIFT;
    const expected = [0];
    for (let sum = 0, i = 0; i < many.count; i++) {
      sum += many.estimate(i);
      if ((i + 1) % size === 0) expected.push(sum);
    }
    expect(Array.from(many.estimateBlocks(ESTIMATE_SHIFT).subarray(0, expected.length))).toEqual(expected);

    const all = [at(0, 2024, 0, 1), at(1, 2024, 0, 2)];
    const ids = new Map<string, number>();
    const chat = plainChat(all);
    const first = pickedRows(chat, [0, 1], ids);
    const filtered = pickedRows(chat, [1], ids);
    expect(filtered.keyId(0)).toBe(first.keyId(2));
    expect(filtered.keyId(0)).toBeLessThan(0);
  });

  it('splits days the same wherever the slices it reads the list in end', () => {
    // A day of 64 messages, so days start on both sides of the 4,096-message slices and exactly at their edges.
    const n = 4096 * 2 + 100;
    const chat = plainChat(Array.from({ length: n }, (_, i) => at(i, 2024, 0, 1 + (i >> 6))));
    const every = pickedRows(
      chat,
      Array.from({ length: n }, (_, i) => i),
    );
    expect(every.count).toBe(n + Math.ceil(n / 64));
    for (const position of [0, 63, 64, 4095, 4096, 4097, 8191, 8192, n - 1]) {
      expect([position, every.rowOf(position)]).toEqual([position, position + (position >> 6) + 1]);
    }
    // Every third message: slices of the list, not of the chat.
    const picked = Array.from({ length: Math.ceil(n / 3) }, (_, k) => 3 * k);
    const third = pickedRows(chat, picked);
    expect(third.count).toBe(picked.length + new Set(picked.map((id) => id >> 6)).size);
    expect(third.messageAt(third.count - 1)).toBe(picked.length - 1);
    expect(third.rowOf(1366)).toBe(1366 + ((3 * 1366) >> 6) + 1);
  });

  it('reads a filtered list by its ids, without making the messages it does not render', () => {
    const kinds: MessageType[] = ['text', 'image', 'system', 'audio', 'video', 'doc', 'link'];
    const chat = plainChat(Array.from({ length: 60 }, (_, i) => at(i, 2024, 0, 1 + Math.floor(i / 12), kinds[i % 7])));
    let made = 0;
    const counted = { ...chat, messages: lazyList(60, (id) => (made++, chat.messages[id])) };
    const picked = [3, 4, 20, 21, 59];
    const rows = pickedRows(counted, picked);
    const plain = rowsOf(picked.map((id, k) => ({ ...chat.messages[id], id: k })));
    expect(Array.from({ length: rows.count }, (_, i) => [rows.estimate(i), rows.messageAt(i)])).toEqual(
      Array.from({ length: plain.count }, (_, i) => [plain.estimate(i), plain.messageAt(i)]),
    );
    expect(rows.keyId(rows.rowOf(2))).toBe(20);
    expect(made).toBe(0);
  });
});
