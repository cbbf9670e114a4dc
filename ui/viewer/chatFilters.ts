// The chat view's filters: by sender, by kind of message and by a range of local calendar days.
import { lazyList } from '../engine/lazyList';
import { MESSAGE_TYPES } from '../engine/types';
import type { Message, MessageType, ParsedChat } from '../engine/types';
import { rememberIds } from './shownIds';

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
 * The messages that pass every filter, in order. With no filter set it is `messages` itself (not a copy), so
 * what depends on the list is not recomputed. `chat` gives the chat's columns, read instead of the messages
 * when `messages` is its whole list.
 */
export function filterMessages(
  messages: readonly Message[],
  filters: ChatFilters,
  chat?: Pick<ParsedChat, 'messages' | 'senders' | 'columns'>,
): readonly Message[] {
  if (!hasFilters(filters)) return messages;
  const from = dayBound(filters.dateFrom, false);
  const to = dayBound(filters.dateTo, true);
  if (chat?.columns !== undefined && chat.messages === messages) return filterColumns(chat, filters, from, to);
  const { senderFilter, typeFilter } = filters;
  const hasFrom = !Number.isNaN(from);
  const hasTo = !Number.isNaN(to);
  const shown: Message[] = [];
  for (const msg of messages) {
    if (senderFilter !== '' && msg.sender !== senderFilter) continue;
    if (typeFilter !== '' && msg.type !== typeFilter) continue;
    if (hasFrom || hasTo) {
      const t = msg.timestampMs ?? msg.timestamp.getTime();
      if ((hasFrom && t < from) || (hasTo && t > to)) continue;
    }
    shown.push(msg);
  }
  return shown;
}

// The same test on the numbers of a whole chat: no message object is read but those that pass.
function filterColumns(
  chat: Pick<ParsedChat, 'messages' | 'senders' | 'columns'>,
  filters: ChatFilters,
  from: number,
  to: number,
): readonly Message[] {
  // A name outside `senders` matches no message, as a name compare would: -2 is nobody's index (-1 is none's).
  const index = filters.senderFilter === '' ? undefined : chat.senders.indexOf(filters.senderFilter);
  const sender = index === undefined || index >= 0 ? index : -2;
  const type = filters.typeFilter === '' ? undefined : MESSAGE_TYPES.indexOf(filters.typeFilter);
  const low = Number.isNaN(from) ? -Infinity : from;
  const high = Number.isNaN(to) ? Infinity : to;
  const shownIds = chat.columns!.idsWhere(sender, type, low, high);
  const n = shownIds.length;
  // Read from the chat's list only where shown: a filter that passes half a million messages makes no objects.
  const shown = lazyList(n, (k) => chat.messages[shownIds[k]]);
  rememberIds(shown, shownIds);
  return shown;
}

/** The position in `shown` of the message with `id`, or -1; `shown` is in chat order, so ids ascend. */
export function positionOfId(shown: readonly Message[], id: number): number {
  let lo = 0;
  let hi = shown.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >>> 1;
    const at = shown[mid].id;
    if (at === id) return mid;
    if (at < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}
