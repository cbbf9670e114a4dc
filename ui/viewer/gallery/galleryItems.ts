// What the gallery lists, picked from the chat's numbers in a few passes over its records: the ids of its
// photos and videos, audios and documents, and the grid's rows under month headers.
import { MESSAGE_TYPES } from '../../engine/types';
import type { MessageColumns } from '../../engine/types';
import { formatMonth, monthStart } from '../stats/statsRows';

const ANY_TIME: [number, number] = [-Infinity, Infinity];

function idsOfType(columns: MessageColumns, type: 'image' | 'video' | 'audio' | 'doc'): Uint32Array {
  return columns.idsWhere(undefined, MESSAGE_TYPES.indexOf(type), ...ANY_TIME);
}

/** Two ascending id lists as one. */
function merge(a: Uint32Array, b: Uint32Array): Uint32Array {
  const out = new Uint32Array(a.length + b.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < a.length && j < b.length) out[k++] = a[i] <= b[j] ? a[i++] : b[j++];
  out.set(a.subarray(i), k);
  out.set(b.subarray(j), k + a.length - i);
  return out;
}

/** The ids of the messages with an attachment of each tab, in message order (filters do not apply). */
export interface GalleryIds {
  readonly media: Uint32Array;
  readonly audio: Uint32Array;
  readonly docs: Uint32Array;
}

export function galleryIds(columns: MessageColumns): GalleryIds {
  return {
    media: merge(idsOfType(columns, 'image'), idsOfType(columns, 'video')),
    audio: idsOfType(columns, 'audio'),
    docs: idsOfType(columns, 'doc'),
  };
}

/** One row of the photo grid: a month's header, or up to a row's worth of items (positions in the id list). */
export type GridRow =
  | { readonly kind: 'month'; readonly key: string; readonly label: string }
  | { readonly kind: 'items'; readonly key: string; readonly start: number; readonly end: number };

/**
 * The grid of `ids` at `perRow` items a row: a header wherever the local month changes from one item to the
 * next (a month that comes back after another gets a header again), then its items. The calendar is asked
 * once per month, not per item.
 */
export function gridRows(ids: Uint32Array, timeAt: (id: number) => number, perRow: number): GridRow[] {
  const rows: GridRow[] = [];
  let from = Infinity;
  let to = -Infinity;
  let runStart = 0;
  const closeRun = (end: number) => {
    for (let s = runStart; s < end; s += perRow)
      rows.push({ kind: 'items', key: `i${s}`, start: s, end: Math.min(s + perRow, end) });
  };
  for (let i = 0; i < ids.length; i++) {
    const t = timeAt(ids[i]);
    if (t >= from && t < to) continue;
    closeRun(i);
    runStart = i;
    const date = new Date(t);
    const month = date.getFullYear() * 12 + date.getMonth();
    from = monthStart(month).getTime();
    to = monthStart(month + 1).getTime();
    rows.push({ kind: 'month', key: `m${i}`, label: formatMonth(month) });
  }
  closeRun(ids.length);
  return rows;
}
