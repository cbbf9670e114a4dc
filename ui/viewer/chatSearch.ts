// The in-chat search: the typed query, the query searched once typing settles, its hits among the shown
// messages and the current hit. A plain state holder; `useChatSearch` adapts it to a view.
import { useEffect, useReducer, useState } from 'preact/hooks';
import { normalizeQuery } from '../engine';
import type { MessageSearchIndex } from '../import/chatLibrary';
import { DebouncedValue } from '../search/DebouncedValue';
import { coversChat, type ShownList } from './shownList';

/** How long the typed query must stay unchanged before it is searched. */
export const SEARCH_DELAY_MS = 200;

/** Turns a typed query into the searched one (trimmed and normalised; empty means no search). */
export type QueryNormalizer = (typed: string) => string;

export class ChatSearch {
  private typed = '';
  private settled: DebouncedValue<string>;
  private searched = '';
  private list: ShownList | null = null;
  private index: MessageSearchIndex | null = null;
  private hits: Uint32Array = new Uint32Array(0);
  private currentHit = 0;
  private recomputes = 0;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly normalize: QueryNormalizer = normalizeQuery) {
    this.settled = this.makeSettled('');
  }

  /** The query as typed. */
  get query(): string {
    return this.typed;
  }
  /** The searched query in normal form; empty when there is no search. */
  get normQuery(): string {
    return this.searched;
  }
  /** Ascending positions in the searched list of the messages that match. */
  get results(): Uint32Array {
    return this.hits;
  }
  /** Index into `results` of the current hit. */
  get current(): number {
    return this.currentHit;
  }
  /** Grows with every recomputation of the results, so a view can tell a new result list from the old one. */
  get generation(): number {
    return this.recomputes;
  }
  /** The position in the searched list of the current hit, or -1 without results. */
  get currentPosition(): number {
    const n = this.hits.length;
    return n === 0 ? -1 : this.hits[Math.min(this.currentHit, n - 1)];
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * The list to search and the keys of the chat it comes from; results follow when either changes. Called
   * while the view draws, so it tells no listener: the caller reads the new state right away.
   */
  setList(list: ShownList, index: MessageSearchIndex): void {
    if (list === this.list && index === this.index) return;
    this.list = list;
    this.index = index;
    this.recompute(false);
  }

  setQuery(typed: string): void {
    if (typed === this.typed) return;
    this.typed = typed;
    this.settled.set(typed);
    this.notify();
  }

  goNext(): void {
    const n = this.hits.length;
    this.currentHit = n === 0 ? 0 : (this.currentHit + 1) % n;
    this.notify();
  }

  goPrev(): void {
    const n = this.hits.length;
    this.currentHit = n === 0 ? 0 : (this.currentHit - 1 + n) % n;
    this.notify();
  }

  /** Empties the typed query; the search follows once the delay has passed. */
  clear(): void {
    this.setQuery('');
  }

  /** Empties the typed query, the searched query and the results together, without waiting. */
  clearNow(): void {
    this.settled.dispose();
    this.settled = this.makeSettled('');
    this.typed = '';
    if (this.searched !== '') {
      this.searched = '';
      this.recompute();
    } else {
      this.notify();
    }
  }

  /** Cancels the pending delay; the holder is not used afterwards. */
  dispose(): void {
    this.settled.dispose();
    this.listeners.clear();
  }

  private makeSettled(value: string): DebouncedValue<string> {
    const settled = new DebouncedValue(value, SEARCH_DELAY_MS);
    settled.subscribe(() => {
      const searched = this.normalize(settled.value);
      if (searched === this.searched) return;
      this.searched = searched;
      this.recompute();
    });
    return settled;
  }

  private recompute(tell = true): void {
    this.hits = findAmong(this.list, this.index, this.searched);
    this.currentHit = 0;
    this.recomputes++;
    if (tell) this.notify();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

// The index answers in chat positions (ids); a list that is not the whole chat is asked for by its ids, and
// as both ascend, one walk turns the ids found into positions in the list.
function findAmong(list: ShownList | null, index: MessageSearchIndex | null, query: string): Uint32Array {
  if (list === null || index === null || query === '' || list.ids.length === 0) return new Uint32Array(0);
  if (coversChat(list)) return index.find(query);
  const { ids } = list;
  const found = index.find(query, ids);
  const positions = new Uint32Array(found.length);
  let at = 0;
  for (let k = 0; k < found.length; k++) {
    while (ids[at] !== found[k]) at++;
    positions[k] = at;
  }
  return positions;
}

/** The search of a view over `list`, kept for the view's life; the view redraws on every change. */
export function useChatSearch(list: ShownList, index: MessageSearchIndex): ChatSearch {
  const [search] = useState(() => new ChatSearch());
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  search.setList(list, index);
  useEffect(() => {
    const unsubscribe = search.subscribe(() => redraw(undefined));
    return () => {
      unsubscribe();
      search.dispose();
    };
  }, [search]);
  return search;
}
