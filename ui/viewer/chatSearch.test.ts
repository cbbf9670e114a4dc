import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { plainChat } from '../engine/plainChat';
import { filterChat, NO_FILTERS } from './chatFilters';
import { plainSearchIndex } from '../import/testing/plainSearchIndex';
import { ChatSearch, SEARCH_DELAY_MS } from './chatSearch';
import { wholeChatList, type ShownList } from './shownList';

vi.mock('../engine', () => ({ normalizeQuery: (typed: string) => typed.trim().toLowerCase() }));

const parsed = plainChat(
  ['Hola', 'chau', 'hola de nuevo', 'nada', 'HOLA'].map((text, id) => ({
    id,
    text,
    sender: id % 2 === 0 ? 'Ana' : 'Beto',
    type: 'text' as const,
    timestamp: new Date(2024, 0, 1),
  })),
);
const chat = parsed.messages;
const whole = wholeChatList(parsed);

function searchOver(list: ShownList = whole) {
  const search = new ChatSearch();
  search.setList(list, plainSearchIndex(chat));
  return search;
}

const settle = () => vi.advanceTimersByTime(SEARCH_DELAY_MS);

describe('ChatSearch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('searches the typed query once it has stayed unchanged for the delay', () => {
    const search = searchOver();
    search.setQuery(' HOLA');
    vi.advanceTimersByTime(SEARCH_DELAY_MS - 1);
    expect(search.normQuery).toBe('');
    search.setQuery(' HOLA ');
    vi.advanceTimersByTime(SEARCH_DELAY_MS - 1);
    expect(search.results.length).toBe(0);
    vi.advanceTimersByTime(1);
    expect(search.normQuery).toBe('hola');
    expect(Array.from(search.results)).toEqual([0, 2, 4]);
  });

  it('wraps next and previous, and starts again at the first hit whenever the results are recomputed', () => {
    const search = searchOver();
    search.setQuery('hola');
    settle();
    const seen = [search.current];
    for (let i = 0; i < 3; i++) {
      search.goNext();
      seen.push(search.current);
    }
    search.goPrev();
    seen.push(search.current);
    expect(seen).toEqual([0, 1, 2, 0, 2]);
    const generation = search.generation;
    search.setList(filterChat(parsed, { ...NO_FILTERS, senderFilter: 'Ana' }, whole), plainSearchIndex(chat));
    expect(search.current).toBe(0);
    expect(search.generation).toBe(generation + 1);
    // Positions are in the searched list, not in the chat.
    expect(Array.from(search.results)).toEqual([0, 1, 2]);
    expect(search.currentPosition).toBe(0);
  });

  it('finds nothing for spaces only, and a single hit stays current', () => {
    const search = searchOver();
    search.setQuery('   ');
    settle();
    expect(search.results.length).toBe(0);
    search.goNext();
    expect(search.current).toBe(0);
    search.setQuery('nada');
    settle();
    search.goNext();
    search.goPrev();
    expect([search.results.length, search.current, search.currentPosition]).toEqual([1, 0, 3]);
  });

  it('clears lazily from the field and at once for a jump, cancelling a pending query', () => {
    const search = searchOver();
    search.setQuery('hola');
    settle();
    search.clear();
    expect([search.query, search.normQuery, search.results.length]).toEqual(['', 'hola', 3]);
    settle();
    expect([search.normQuery, search.results.length]).toEqual(['', 0]);

    search.setQuery('hola');
    settle();
    search.setQuery('chau');
    search.clearNow();
    expect([search.query, search.normQuery, search.results.length]).toEqual(['', '', 0]);
    settle();
    expect(search.normQuery).toBe('');
  });
});
