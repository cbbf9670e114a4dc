// The rows of a chat's timeline: a day divider wherever the local calendar day changes, then one row per
// message. Only the days are kept: a row's place follows from where its day starts, so a chat of a million
// messages costs nothing per row.
import { MESSAGE_TYPES } from '../engine/types';
import type { Message, MessageColumns, MessageType } from '../engine/types';
import { idsOf, isWholeChat } from './shownIds';

/** One row of the timeline, made on demand for the rows being rendered. */
export type TimelineRow =
  | { readonly kind: 'day'; readonly key: string; readonly date: Date }
  | { readonly kind: 'msg'; readonly key: string; readonly msg: Message };

/** Estimated heights in pixels, used until a row has been rendered and measured. */
export const ROW_ESTIMATES = {
  day: 48,
  system: 48,
  media: 280,
  audio: 100,
  other: 72,
} as const;

interface DayStart {
  readonly key: string;
  readonly date: Date;
  /** Stands for `key` in `keyId`; the same for the same key in every row model built with one `DayKeyIds`. */
  readonly keyId: number;
}

/** Numbers for day keys, negative so they never meet a message id; kept by a list across its row models. */
export type DayKeyIds = Map<string, number>;

/** What the rows read of a chat's parse by message id, where it offers them, instead of the messages. */
export type RowColumns = Pick<MessageColumns, 'timeAt' | 'typeAt'>;

/**
 * The row model of one message list: `count` rows in display order, each day's divider before its messages.
 * Built in one pass over the times; never changed afterwards.
 */
export class TimelineRows {
  /** Number of rows. */
  readonly count: number;
  private readonly days: readonly DayStart[];
  // Per day: the position of its first message. Day d's divider is row dayFirst[d] + d, and its messages
  // follow it, so every row's place is a search among the days away.
  private readonly dayFirst: Int32Array;
  // The ids of the messages by position where the parse's numbers are read: null when they are the positions.
  private readonly ids: Uint32Array | null;

  /**
   * `columns`, when given, gives the time and type of every message by id (from the chat's parse), read
   * instead of the messages themselves: only the rows rendered make message objects.
   */
  constructor(
    private readonly messages: readonly Message[],
    dayKeyIds: DayKeyIds = new Map(),
    private readonly columns?: RowColumns,
  ) {
    const n = messages.length;
    const days: DayStart[] = [];
    const firsts: number[] = [];
    const seen = new Map<string, number>();
    // The current day as an interval of instants, so most messages need no calendar arithmetic at all.
    let dayStart = Infinity;
    let dayEnd = -Infinity;
    const ids = (this.ids = columns === undefined || isWholeChat(messages) ? null : idsOf(messages));
    const timeAt = columns?.timeAt;
    for (let i = 0; i < n; i++) {
      // From the chat's parse where it offers the times, else the number where the message offers it: a Date
      // is made only for the first message of each day.
      const t =
        timeAt !== undefined
          ? timeAt(ids === null ? i : ids[i])
          : (messages[i].timestampMs ?? messages[i].timestamp.getTime());
      if (t >= dayStart && t < dayEnd) continue;
      const date = messages[i].timestamp;
      const y = date.getFullYear();
      const m = date.getMonth();
      const d = date.getDate();
      dayStart = new Date(y, m, d).getTime();
      dayEnd = new Date(y, m, d + 1).getTime();
      const key = uniqueDayKey(`d${y}-${m}-${d}`, seen);
      let keyId = dayKeyIds.get(key);
      if (keyId === undefined) dayKeyIds.set(key, (keyId = -1 - dayKeyIds.size));
      days.push({ key, date, keyId });
      firsts.push(i);
    }
    this.count = n + days.length;
    this.days = days;
    this.dayFirst = Int32Array.from(firsts);
  }

  /** The row of message position `position` (< the number of messages). */
  rowOf(position: number): number {
    return position + this.dayAt(position) + 1;
  }

  /** The message position of row `index`, or -1 for a day divider. */
  messageAt(index: number): number {
    const d = this.dayOfRow(index);
    return index === this.dayFirst[d] + d ? -1 : index - d - 1;
  }

  /** Row `index` as an object, for rendering. */
  row(index: number): TimelineRow {
    const position = this.messageAt(index);
    if (position >= 0) {
      const msg = this.messages[position];
      return { kind: 'msg', key: `m${msg.id}`, msg };
    }
    const day = this.days[this.dayOfRow(index)];
    return { kind: 'day', key: day.key, date: day.date };
  }

  /**
   * A number standing for the row's key ("m{id}" or its day key): the id for messages, a negative number per
   * day divider. Lets the list remember heights per key without a string per row.
   */
  keyId(index: number): number {
    const position = this.messageAt(index);
    return position >= 0 ? this.idAt(position) : this.days[this.dayOfRow(index)].keyId;
  }

  /** The estimated height of row `index` in pixels. */
  estimate(index: number): number {
    const position = this.messageAt(index);
    if (position < 0) return ROW_ESTIMATES.day;
    switch (this.typeAt(position)) {
      case 'system':
        return ROW_ESTIMATES.system;
      case 'image':
      case 'video':
        return ROW_ESTIMATES.media;
      case 'audio':
        return ROW_ESTIMATES.audio;
      default:
        return ROW_ESTIMATES.other;
    }
  }

  private idAt(position: number): number {
    if (this.columns === undefined) return this.messages[position].id;
    return this.ids === null ? position : this.ids[position];
  }

  private typeAt(position: number): MessageType {
    if (this.columns === undefined) return this.messages[position].type;
    return MESSAGE_TYPES[this.columns.typeAt(this.idAt(position))];
  }

  /** The day of message position `position`: the last day that starts at or before it. */
  private dayAt(position: number): number {
    return lastAtMost(this.dayFirst, (d) => this.dayFirst[d], position);
  }

  /** The day of row `index`: the last day whose divider is at or before it. */
  private dayOfRow(index: number): number {
    return lastAtMost(this.dayFirst, (d) => this.dayFirst[d] + d, index);
  }
}

// The last index d of `list` with at(d) <= value (at grows with d and at(0) <= value).
function lastAtMost(list: Int32Array, at: (d: number) => number, value: number): number {
  let lo = 0;
  let hi = list.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >>> 1;
    if (at(mid) <= value) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// A day that comes back after another day (out-of-order timestamps) keeps its text with a suffix, so that no
// two rows share a key: "d2024-0-1", then "d2024-0-1~2".
function uniqueDayKey(key: string, seen: Map<string, number>): string {
  const times = (seen.get(key) ?? 0) + 1;
  seen.set(key, times);
  return times === 1 ? key : `${key}~${times}`;
}
