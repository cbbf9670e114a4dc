// The sidebar's all-chats search state: the typed text, the settled normalised query and its results.
import { useMemo, useState } from 'preact/hooks';
import { normalizeQuery } from '../engine';
import type { ChatRecord } from '../import/chatLibrary';
import { useDebouncedValue } from './DebouncedValue';
import { searchAllChats, type GlobalSearchResult } from './searchAllChats';

/** How long the typed text must stay unchanged before it is searched. */
export const GLOBAL_SEARCH_DELAY_MS = 200;

export interface GlobalSearch {
  typed: string;
  setTyped: (text: string) => void;
  /** The settled query, trimmed and normalised; empty means no search. */
  normQuery: string;
  results: GlobalSearchResult;
}

/** Results are made again only when the settled query or the list of open chats changes. */
export function useGlobalSearch(chats: readonly ChatRecord[]): GlobalSearch {
  const [typed, setTyped] = useState('');
  const settled = useDebouncedValue(typed, GLOBAL_SEARCH_DELAY_MS);
  // Blank text needs no trip to the engine.
  const normQuery = useMemo(() => (settled.trim() === '' ? '' : normalizeQuery(settled)), [settled]);
  const results = useMemo(() => searchAllChats(chats, normQuery), [chats, normQuery]);
  return { typed, setTyped, normQuery, results };
}
