// The search across all open chats: people whose name contains the query and messages whose search key does.
import { normalizeAllForSearch } from '../engine';
import type { Message } from '../engine/types';
import type { ChatRecord } from '../import/chatLibrary';

/** At most this many hits are listed under one chat; the rest are only counted. */
export const HITS_PER_CHAT = 20;

/** A sender name, exactly as parsed, with the open chats that have exactly that name among their senders. */
export interface PersonEntry {
  readonly sender: string;
  readonly chats: readonly ChatRecord[];
}

export interface HitEntry {
  readonly chat: ChatRecord;
  readonly msg: Message;
}

/** The hits of one chat: how many, and the first `HITS_PER_CHAT` as ascending message positions (= ids). */
export interface ChatHits {
  readonly chat: ChatRecord;
  readonly count: number;
  readonly listed: Uint32Array;
}

export interface GlobalSearchResult {
  /** In order of first discovery (chat order, then sender order). */
  readonly people: readonly PersonEntry[];
  /** Chats with at least one hit, in chat order. */
  readonly byChat: readonly ChatHits[];
  readonly totalHits: number;
  /**
   * Every hit, in chat order then message order; asked of the chats' indexes on first read (a frequent query
   * can hit a million, and the view lists only the first of each chat).
   */
  readonly hits: readonly HitEntry[];
}

const EMPTY: GlobalSearchResult = { people: [], byChat: [], totalHits: 0, hits: [] };

// Sender lists belong to one parse and never change, so their normal forms are kept with them.
const normalizedSenders = new WeakMap<readonly string[], readonly string[]>();

function normalizedSendersOf(senders: readonly string[]): readonly string[] {
  let names = normalizedSenders.get(senders);
  if (names === undefined) {
    names = normalizeAllForSearch(senders);
    normalizedSenders.set(senders, names);
  }
  return names;
}

/** People and message hits of `normQuery` (normalised) over `chats`, in the library's order; empty for "". */
export function searchAllChats(chats: readonly ChatRecord[], normQuery: string): GlobalSearchResult {
  if (normQuery === '') return EMPTY;
  const people = new Map<string, ChatRecord[]>();
  const byChat: ChatHits[] = [];
  let totalHits = 0;
  for (const chat of chats) {
    const { senders } = chat.parsed;
    const names = normalizedSendersOf(senders);
    for (let i = 0; i < senders.length; i++) {
      if (!names[i].includes(normQuery)) continue;
      const list = people.get(senders[i]);
      if (list === undefined) people.set(senders[i], [chat]);
      else list.push(chat);
    }
    // One engine call per chat: what the view lists, and the count of the rest.
    const { count, first } = chat.searchIndex.hits(normQuery, HITS_PER_CHAT);
    if (count > 0) {
      byChat.push({ chat, count, listed: first });
      totalHits += count;
    }
  }
  let hits: HitEntry[] | undefined;
  return {
    people: [...people].map(([sender, list]) => ({ sender, chats: list })),
    byChat,
    totalHits,
    get hits() {
      hits ??= byChat.flatMap(({ chat }) =>
        Array.from(chat.searchIndex.find(normQuery), (position) => ({ chat, msg: chat.parsed.messages[position] })),
      );
      return hits;
    },
  };
}
