// The chat view's filters: by sender, by kind of message and by a range of local calendar days.
import { lazyList } from '../engine/lazyList';
import { MESSAGE_TYPES } from '../engine/types';
import type { MessageType, ParsedChat } from '../engine/types';
import type { ShownList } from './shownList';

export interface ChatFilters {
  /** Only this sender's messages; empty for everyone. */
  readonly senderFilter: string;
  /** Only this kind; empty for every kind (system notices show only then). */
  readonly typeFilter: MessageType | '';
  /** First day shown, "yyyy-mm-dd" as a date input gives it; empty for no bound. */
  readonly dateFrom: string;
  /** Last day shown, same form. */
  readonly dateTo: string;
}

export const NO_FILTERS: ChatFilters = { senderFilter: '', typeFilter: '', dateFrom: '', dateTo: '' };

/** The kinds offered by the type choice, in order; system notices have no option of their own. */
export const TYPE_FILTER_OPTIONS: readonly { readonly value: MessageType | ''; readonly label: string }[] = [
  { value: '', label: 'Todo tipo' },
  { value: 'text', label: 'Texto' },
  { value: 'link', label: 'Links' },
  { value: 'image', label: 'Fotos' },
  { value: 'video', label: 'Videos' },
  { value: 'audio', label: 'Audios' },
  { value: 'doc', label: 'Documentos' },
];

export function hasFilters(filters: ChatFilters): boolean {
  return filters.senderFilter !== '' || filters.typeFilter !== '' || filters.dateFrom !== '' || filters.dateTo !== '';
}

/**
 * The instant a date input's day starts (00:00:00.000) or ends (23:59:59.999) in local time; NaN for an empty
 * or unreadable text, which means no bound.
 */
export function dayBound(day: string, end: boolean): number {
  const match = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return NaN;
  const [y, m, d] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  return end ? new Date(y, m, d, 23, 59, 59, 999).getTime() : new Date(y, m, d, 0, 0, 0, 0).getTime();
}

/**
 * The messages of `chat` that pass every filter, in order, with their ids. With no filter set it is `whole`
 * (the chat's whole list, made once by the caller), so what depends on the list is not recomputed. Reads the
 * chat's columns: no message object is made but those that pass, and only when read.
 */
export function filterChat(
  chat: Pick<ParsedChat, 'messages' | 'senders' | 'columns'>,
  filters: ChatFilters,
  whole: ShownList,
): ShownList {
  if (!hasFilters(filters)) return whole;
  const from = dayBound(filters.dateFrom, false);
  const to = dayBound(filters.dateTo, true);
  // A name outside `senders` matches no message, as a name compare would: -2 is nobody's index (-1 is none's).
  const index = filters.senderFilter === '' ? undefined : chat.senders.indexOf(filters.senderFilter);
  const sender = index === undefined || index >= 0 ? index : -2;
  const type = filters.typeFilter === '' ? undefined : MESSAGE_TYPES.indexOf(filters.typeFilter);
  const low = Number.isNaN(from) ? -Infinity : from;
  const high = Number.isNaN(to) ? Infinity : to;
  const ids = chat.columns.idsWhere(sender, type, low, high);
  const messages = lazyList(ids.length, (k) => chat.messages[ids[k]]);
  return { ids, messages, chatLength: chat.messages.length };
}
