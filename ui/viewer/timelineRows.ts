// The rows of a chat's timeline: a day divider wherever the local calendar day changes, then one row per
// message. Held in typed arrays, so a chat of a million messages costs a few bytes per row.
import type { Message } from '../engine/types';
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

/**
 * The row model of one message list: `count` rows in display order and `msgRow`, the row of each message
 * position. Built in one pass; never changed afterwards.
 */
export class TimelineRows {
  /** Number of rows. */
  readonly count: number;
  /** For message position i, the index of its row. */
  readonly msgRow: Int32Array;
  // Per row: the message position, or -1 - d for the d-th day divider.
  private readonly rowItem: Int32Array;
  private readonly days: readonly DayStart[];

  /**
   * `timesMs`, when given, holds the time of every message by id (the chat's column), read instead of the
   * messages themselves.
   */
  constructor(
    private readonly messages: readonly Message[],
    dayKeyIds: DayKeyIds = new Map(),
    timesMs?: Float64Array,
  ) {
    const n = messages.length;
    const msgRow = new Int32Array(n);
    // At most one divider per message; trimmed below.
    let rowItem = new Int32Array(n * 2);
    const days: DayStart[] = [];
    const seen = new Map<string, number>();
    let count = 0;
    // The current day as an interval of instants, so most messages need no calendar arithmetic at all.
    let dayStart = Infinity;
    let dayEnd = -Infinity;
    const ids = timesMs === undefined || isWholeChat(messages) ? null : idsOf(messages);
    for (let i = 0; i < n; i++) {
      // From the chat's column where there is one, else the number where the message offers it: a Date is
      // made only for the first message of each day.
      const t =
        timesMs !== undefined
          ? timesMs[ids === null ? i : ids[i]]
          : (messages[i].timestampMs ?? messages[i].timestamp.getTime());
      if (!(t >= dayStart && t < dayEnd)) {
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
        rowItem[count++] = -days.length;
      }
      msgRow[i] = count;
      rowItem[count++] = i;
    }
    // A view, not a copy: the unused end of the buffer is never touched, so it costs no memory.
    if (rowItem.length !== count) rowItem = rowItem.subarray(0, count);
    this.count = count;
    this.msgRow = msgRow;
    this.rowItem = rowItem;
    this.days = days;
  }

  /** The message position of row `index`, or -1 for a day divider. */
  messageAt(index: number): number {
    const item = this.rowItem[index];
    return item >= 0 ? item : -1;
  }

  /** Row `index` as an object, for rendering. */
  row(index: number): TimelineRow {
    const item = this.rowItem[index];
    if (item >= 0) {
      const msg = this.messages[item];
      return { kind: 'msg', key: `m${msg.id}`, msg };
    }
    const day = this.days[-1 - item];
    return { kind: 'day', key: day.key, date: day.date };
  }

  /**
   * A number standing for the row's key ("m{id}" or its day key): the id for messages, a negative number per
   * day divider. Lets the list remember heights per key without a string per row.
   */
  keyId(index: number): number {
    const item = this.rowItem[index];
    return item >= 0 ? this.messages[item].id : this.days[-1 - item].keyId;
  }

  /** The estimated height of row `index` in pixels. */
  estimate(index: number): number {
    const item = this.rowItem[index];
    if (item < 0) return ROW_ESTIMATES.day;
    switch (this.messages[item].type) {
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
}

// A day that comes back after another day (out-of-order timestamps) keeps its text with a suffix, so that no
// two rows share a key: "d2024-0-1", then "d2024-0-1~2".
function uniqueDayKey(key: string, seen: Map<string, number>): string {
  const times = (seen.get(key) ?? 0) + 1;
  seen.set(key, times);
  return times === 1 ? key : `${key}~${times}`;
}
