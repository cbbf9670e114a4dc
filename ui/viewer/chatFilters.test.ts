import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { plainChat, type PlainMessage } from '../engine/plainChat';
import type { Message, MessageType } from '../engine/types';
import { plainSearchIndex } from '../import/testing/plainSearchIndex';
import { dayBound, filterChat, NO_FILTERS, type ChatFilters } from './chatFilters';
import { ChatSearch, SEARCH_DELAY_MS } from './chatSearch';
import { positionOfId, wholeChatList } from './shownList';

vi.mock('../engine', () => ({ normalizeQuery: (typed: string) => typed.trim().toLowerCase() }));

const msg = (id: number, sender: string, type: MessageType, timestamp: Date, text = ''): PlainMessage => ({
  id,
  sender,
  type,
  timestamp,
  text,
});

// Run under several zones by `make test-ui`: the bounds are local calendar days wherever the machine is.
describe('filters', () => {
  const chat = plainChat([
    msg(0, '', 'system', new Date(2024, 2, 4, 23, 59, 59)),
    msg(1, 'Ana', 'text', new Date(2024, 2, 5, 0, 0, 0)),
    msg(2, 'Beto', 'image', new Date(2024, 2, 5, 12, 0, 0)),
    msg(3, 'Ana', 'image', new Date(2024, 2, 5, 23, 59, 59)),
    msg(4, 'Ana', 'text', new Date(2024, 2, 6, 0, 0, 0)),
  ]);
  const whole = wholeChatList(chat);
  const shownIds = (filters: Partial<ChatFilters>) =>
    Array.from(filterChat(chat, { ...NO_FILTERS, ...filters }, whole).ids);

  it('with no filter gives the whole list itself', () => {
    expect(filterChat(chat, NO_FILTERS, whole)).toBe(whole);
  });

  it.each([
    { filters: { dateFrom: '2024-03-05', dateTo: '2024-03-05' }, shown: [1, 2, 3] },
    { filters: { dateFrom: '2024-03-06' }, shown: [4] },
    { filters: { dateTo: '2024-03-04' }, shown: [0] },
    { filters: { dateFrom: '2024-03-06', dateTo: '2024-03-05' }, shown: [] },
    { filters: { senderFilter: 'Ana' }, shown: [1, 3, 4] },
    { filters: { typeFilter: 'image' as const }, shown: [2, 3] },
    { filters: { typeFilter: 'text' as const, dateTo: '2024-03-05' }, shown: [1] },
    { filters: { senderFilter: 'Nadie' }, shown: [] },
  ])('keeps $shown for $filters, with the messages of those ids', ({ filters, shown }) => {
    const list = filterChat(chat, { ...NO_FILTERS, ...filters }, whole);
    expect(Array.from(list.ids)).toEqual(shown);
    expect(list.messages.map((m) => m.id)).toEqual(shown);
  });

  it('bounds a day from its first to its last millisecond in local time', () => {
    expect(dayBound('2024-03-31', false)).toBe(new Date(2024, 2, 31).getTime());
    expect(dayBound('2024-03-31', true)).toBe(new Date(2024, 3, 1).getTime() - 1);
    expect(dayBound('', false)).toBeNaN();
  });

  it('finds a message position by id in a shown list', () => {
    const list = filterChat(chat, { ...NO_FILTERS, senderFilter: 'Ana' }, whole);
    expect([1, 3, 4, 2, 99].map((id) => positionOfId(list, id))).toEqual([0, 1, 2, -1, -1]);
    expect(shownIds({ senderFilter: 'Beto' })).toEqual([2]);
  });
});

// Filters and search together, against a plain reference over the message objects. A "Hasta" filter makes a
// prefix of the chat (system notices pass date filters), which once passed for the whole chat.
describe('filters with search', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const words = ['hola', 'chau', 'asado', 'hola otra vez'];
  const chat = plainChat(
    Array.from({ length: 40 }, (_, id) =>
      id % 10 === 0
        ? msg(id, '', 'system', new Date(2024, 0, 1 + Math.floor(id / 8), 9), 'Ana creó el grupo hola')
        : msg(
            id,
            id % 3 === 0 ? 'Beto' : 'Ana',
            id % 4 === 0 ? 'image' : 'text',
            new Date(2024, 0, 1 + Math.floor(id / 8), 10 + (id % 8)),
            words[id % 4],
          ),
    ),
  );
  const whole = wholeChatList(chat);

  const reference = (filters: ChatFilters, query: string): number[] => {
    const from = dayBound(filters.dateFrom, false);
    const to = dayBound(filters.dateTo, true);
    const shown = chat.messages.filter(
      (m: Message) =>
        (filters.senderFilter === '' || m.sender === filters.senderFilter) &&
        (filters.typeFilter === '' || m.type === filters.typeFilter) &&
        !(m.timestamp.getTime() < from) &&
        !(m.timestamp.getTime() > to),
    );
    return shown.flatMap((m) => (`${m.text}\n${m.sender}`.toLowerCase().includes(query) ? [m.id] : []));
  };

  it.each([
    { name: 'none', filters: {} },
    { name: 'from', filters: { dateFrom: '2024-01-03' } },
    { name: 'to', filters: { dateTo: '2024-01-02' } },
    { name: 'sender', filters: { senderFilter: 'Beto' } },
    { name: 'type', filters: { typeFilter: 'image' as const } },
    { name: 'to and sender', filters: { dateTo: '2024-01-04', senderFilter: 'Ana' } },
  ])('finds only shown messages under the $name filter, and walks its hits', ({ filters }) => {
    for (const query of ['hola', 'beto', 'nada']) {
      const all = { ...NO_FILTERS, ...filters };
      const shown = filterChat(chat, all, whole);
      const search = new ChatSearch();
      search.setList(shown, plainSearchIndex(chat.messages));
      search.setQuery(query);
      vi.advanceTimersByTime(SEARCH_DELAY_MS);
      const expected = reference(all, query);
      const hits: number[] = [];
      for (let k = 0; k < expected.length; k++, search.goNext()) hits.push(shown.ids[search.currentPosition]);
      expect(hits).toEqual(expected);
      expect(search.results.length).toBe(expected.length);
      expect(Array.from(search.results).every((p) => p < shown.ids.length)).toBe(true);
    }
  });
});
