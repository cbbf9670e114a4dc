// The rows of a chat's timeline: a day divider wherever the local calendar day changes, then one row per
// message. Only the days are kept: a row's place follows from where its day starts, so a chat of a million
// messages costs nothing per row.
import { MESSAGE_TYPES } from '../engine/types';
import type { Message, MessageColumns, MessageType } from '../engine/types';
import { positionOfId, type ShownList } from './shownList';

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

/**
 * The block size the row model sums its estimates for while it is built (blocks of `1 << ESTIMATE_SHIFT` rows):
 * the one the row heights ask for, so opening a long chat walks its messages once.
 */
export const ESTIMATE_SHIFT = 6;

/** Numbers for day keys, negative so they never meet a message id; kept by a list across its row models. */
export type DayKeyIds = Map<string, number>;

/** What the rows read of a chat's parse by message id instead of the messages. */
export type RowColumns = Pick<MessageColumns, 'timeAt' | 'typeAt' | 'readTimesAndTypes'>;

/** How many messages the row model reads at a time. */
const SLICE = 4096;

/**
 * The row model of one shown list: `count` rows in display order, each day's divider before its messages.
 * Built in one pass over the chat's times and types (read by id from its columns), which also sums the rows'
 * estimates by block: only the rows rendered make message objects. Never changed afterwards.
 */
export class TimelineRows {
  /** Number of rows. */
  readonly count: number;
  private readonly days: readonly DayStart[];
  // Per day: the position of its first message. Day d's divider is row dayFirst[d] + d, and its messages
  // follow it, so every row's place is a search among the days away.
  private readonly dayFirst: Int32Array;
  private readonly ids: Uint32Array;
  private readonly blocks: Float64Array;
  private dayOfKey: Map<number, number> | null = null;

  constructor(
    private readonly list: ShownList,
    private readonly columns: RowColumns,
    dayKeyIds: DayKeyIds = new Map(),
  ) {
    const { ids } = list;
    const n = ids.length;
    const days: DayStart[] = [];
    const firsts: number[] = [];
    const seen = new Map<string, number>();
    // Room for a divider before every message; only the blocks the rows reach are handed out.
    const blocks = new Float64Array(((2 * n) >> ESTIMATE_SHIFT) + 2);
    const mask = (1 << ESTIMATE_SHIFT) - 1;
    let row = 0;
    let sum = 0;
    // The current day as an interval of instants, so most messages need no calendar arithmetic at all.
    let dayStart = Infinity;
    let dayEnd = -Infinity;
    const times = new Float64Array(Math.min(n, SLICE));
    const types = new Uint8Array(times.length);
    for (let from = 0; from < n; from += SLICE) {
      const to = Math.min(n, from + SLICE);
      columns.readTimesAndTypes(ids, from, to, times, types);
      for (let i = from; i < to; i++) {
        const t = times[i - from];
        if (t < dayStart || t >= dayEnd) {
          const date = new Date(t);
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
          sum += ROW_ESTIMATES.day;
          if ((++row & mask) === 0) blocks[row >> ESTIMATE_SHIFT] = sum;
        }
        sum += TYPE_ESTIMATES[types[i - from]] ?? ROW_ESTIMATES.other;
        if ((++row & mask) === 0) blocks[row >> ESTIMATE_SHIFT] = sum;
      }
    }
    this.ids = ids;
    this.count = n + days.length;
    this.days = days;
    this.dayFirst = Int32Array.from(firsts);
    this.blocks = blocks.subarray(0, (this.count >> ESTIMATE_SHIFT) + 2);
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
      const msg = this.list.messages[position];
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
    return position >= 0 ? this.ids[position] : this.days[this.dayOfRow(index)].keyId;
  }

  /** The estimated height of row `index` in pixels. */
  estimate(index: number): number {
    const position = this.messageAt(index);
    return position < 0 ? ROW_ESTIMATES.day : estimateOf(this.columns.typeAt(this.ids[position]));
  }

  /**
   * Sums of the estimated heights of whole blocks of `1 << shift` rows: entry b is the height of rows 0 to
   * b·2^shift − 1. One walk in row order, each message's type read once.
   */
  estimateBlocks(shift: number): Float64Array {
    if (shift === ESTIMATE_SHIFT) return this.blocks;
    const size = 1 << shift;
    const sums = new Float64Array((this.count >> shift) + 2);
    let row = 0;
    let sum = 0;
    const add = (height: number) => {
      sum += height;
      row++;
      if ((row & (size - 1)) === 0) sums[row >> shift] = sum;
    };
    const n = this.ids.length;
    for (let d = 0; d < this.days.length; d++) {
      add(ROW_ESTIMATES.day);
      const end = d + 1 < this.days.length ? this.dayFirst[d + 1] : n;
      for (let p = this.dayFirst[d]; p < end; p++) add(estimateOf(this.columns.typeAt(this.ids[p])));
    }
    return sums;
  }

  /** The row whose `keyId` is `keyId`, or -1 when the list has none. */
  rowOfKey(keyId: number): number {
    if (keyId >= 0) {
      const position = positionOfId(this.list, keyId);
      return position < 0 ? -1 : this.rowOf(position);
    }
    if (this.dayOfKey === null) {
      this.dayOfKey = new Map();
      this.days.forEach((day, d) => this.dayOfKey!.set(day.keyId, d));
    }
    const d = this.dayOfKey.get(keyId);
    return d === undefined ? -1 : this.dayRow(d);
  }

  /** The row of the first message whose id is at least `id`, else the last row. */
  rowNearId(id: number): number {
    const { ids } = this;
    let lo = 0;
    let hi = ids.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (ids[mid] < id) lo = mid + 1;
      else hi = mid;
    }
    return lo === ids.length ? this.count - 1 : this.rowOf(lo);
  }

  /** Number of day dividers. */
  get dayCount(): number {
    return this.days.length;
  }

  /** The row of day `d`'s divider. */
  dayRow(d: number): number {
    return this.dayFirst[d] + d;
  }

  /** The position in the list of day `d`'s first message. */
  dayFirstPosition(d: number): number {
    return this.dayFirst[d];
  }

  /** The timestamp of the first message of day `d`. */
  dayDate(d: number): Date {
    return this.days[d].date;
  }

  /** The day of message position `position`: the last day that starts at or before it. */
  dayAt(position: number): number {
    return lastAtMost(this.dayFirst, (d) => this.dayFirst[d], position);
  }

  /** The day of row `index`: the last day whose divider is at or before it. */
  dayOfRow(index: number): number {
    return lastAtMost(this.dayFirst, (d) => this.dayFirst[d] + d, index);
  }
}

function estimateOf(typeCode: number): number {
  return TYPE_ESTIMATES[typeCode] ?? ROW_ESTIMATES.other;
}

function estimateOfType(type: MessageType): number {
  switch (type) {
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

// The estimate of each type code, so a pass over a long list reads a number instead of comparing names.
const TYPE_ESTIMATES = Float64Array.from(MESSAGE_TYPES, estimateOfType);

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
