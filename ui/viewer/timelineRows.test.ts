import { describe, expect, it } from 'vitest';
import { lazyList } from '../engine/lazyList';
import { MESSAGE_TYPES } from '../engine/types';
import type { Message, MessageType } from '../engine/types';
import { rememberIds } from './shownIds';
import { ROW_ESTIMATES, TimelineRows } from './timelineRows';

const at = (id: number, y: number, m: number, d: number, type: MessageType = 'text'): Message => ({
  id,
  timestamp: new Date(y, m, d, 12, id % 60),
  sender: type === 'system' ? '' : 'Ana',
  type,
  text: `m${id}`,
});

const keys = (rows: TimelineRows) => Array.from({ length: rows.count }, (_, i) => rows.row(i).key);

describe('TimelineRows', () => {
  it.each([
    { name: 'one day', days: [[2024, 2, 5], [2024, 2, 5], [2024, 2, 5]], keys: ['d2024-2-5', 'm0', 'm1', 'm2'], messageRows: [1, 2, 3] },
    {
      name: 'a day that comes back gets its own divider with a distinct key',
      days: [[2024, 0, 1], [2024, 0, 2], [2024, 0, 1], [2024, 0, 1], [2024, 0, 2]],
      keys: ['d2024-0-1', 'm0', 'd2024-0-2', 'm1', 'd2024-0-1~2', 'm2', 'm3', 'd2024-0-2~2', 'm4'],
      messageRows: [1, 3, 5, 6, 8],
    },
    { name: 'no messages', days: [], keys: [], messageRows: [] },
  ])('$name', ({ days, keys: expected, messageRows }) => {
    const messages = days.map(([y, m, d], i) => at(i, y, m, d));
    const rows = new TimelineRows(messages);
    expect(keys(rows)).toEqual(expected);
    expect(messageRows.map((_, i) => rows.rowOf(i))).toEqual(messageRows);
    expect(messageRows.map((row) => rows.messageAt(row))).toEqual(messageRows.map((_, i) => i));
    // Every key is unique, as the list's height memory needs.
    expect(new Set(Array.from({ length: rows.count }, (_, i) => rows.keyId(i))).size).toBe(rows.count);
  });

  it('splits days at local midnight and labels a divider with its first message', () => {
    const messages = [0, 1, 2].map((id) => ({ ...at(id, 2024, 2, 5), timestamp: new Date(2024, 2, 5 + Math.floor(id / 2), id === 1 ? 23 : 0, 59, 59) }));
    const rows = new TimelineRows(messages);
    expect(keys(rows)).toEqual(['d2024-2-5', 'm0', 'm1', 'd2024-2-6', 'm2']);
    expect(rows.row(3)).toMatchObject({ kind: 'day', date: messages[2].timestamp });
  });

  it('estimates heights by kind and keeps day key numbers across row models of one list', () => {
    const kinds: MessageType[] = ['system', 'image', 'video', 'audio', 'text', 'link', 'doc'];
    const rows = new TimelineRows(kinds.map((type, i) => at(i, 2024, 0, 1, type)));
    expect(Array.from({ length: rows.count }, (_, i) => rows.estimate(i))).toEqual([
      ROW_ESTIMATES.day, 48, 280, 280, 100, 72, 72, 72,
    ]);
    const ids = new Map<string, number>();
    const all = [at(0, 2024, 0, 1), at(1, 2024, 0, 2)];
    const first = new TimelineRows(all, ids);
    const filtered = new TimelineRows([all[1]], ids);
    expect(filtered.keyId(0)).toBe(first.keyId(2));
    expect(filtered.keyId(0)).toBeLessThan(0);
  });

  it('reads times, types and ids from the parse where it offers them, like the messages, without making them', () => {
    const kinds: MessageType[] = ['text', 'image', 'system', 'audio', 'video', 'doc', 'link'];
    const messages = Array.from({ length: 60 }, (_, i) => at(i, 2024, 0, 1 + Math.floor(i / 12), kinds[i % 7]));
    const columns = {
      timeAt: (id: number) => messages[id].timestamp.getTime(),
      typeAt: (id: number) => MESSAGE_TYPES.indexOf(messages[id].type),
    };
    let made = 0;
    const whole = lazyList(messages.length, (id) => (made++, messages[id]));
    const picked = [3, 4, 20, 21, 59];
    const shown = lazyList(picked.length, (k) => whole[picked[k]]);
    rememberIds(shown, Uint32Array.from(picked));
    const cells = (rows: TimelineRows) =>
      Array.from({ length: rows.count }, (_, i) => [rows.keyId(i), rows.estimate(i), rows.messageAt(i)]);
    expect(cells(new TimelineRows(whole, new Map(), columns))).toEqual(cells(new TimelineRows(messages)));
    expect(cells(new TimelineRows(shown, new Map(), columns))).toEqual(cells(new TimelineRows(picked.map((id) => messages[id]))));
    // Only the first message of each day (for its date) and the last one (to tell a whole chat) were made.
    expect(made).toBeLessThan(12);
  });
});
