// Where "Ir a la fecha" lands in a shown list: the first shown message of the day asked for, else of the next
// day that has one, else of the last day.
import { dayBound } from './chatFilters';
import type { ShownList } from './shownList';
import type { RowColumns } from './timelineRows';

/**
 * The position in `list` of the first shown message (in list order) of `day` ("yyyy-mm-dd", a local calendar
 * day) or of the earliest later day that has one; past the last day, the first message of the last day.
 * -1 for an empty list or an unreadable day. Two passes over the list's times, no message made.
 */
export function positionForDay(list: ShownList, columns: Pick<RowColumns, 'timeAt'>, day: string): number {
  const from = dayBound(day, false);
  const { ids } = list;
  if (Number.isNaN(from) || ids.length === 0) return -1;
  // Times need not ascend (a chat read in the other date order), so the day is found by value first.
  let after = Infinity;
  let latest = -Infinity;
  for (let k = 0; k < ids.length; k++) {
    const t = columns.timeAt(ids[k]);
    if (t >= from && t < after) after = t;
    if (t > latest) latest = t;
  }
  const t = after === Infinity ? latest : after;
  const date = new Date(t);
  const start = new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const end = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1).getTime();
  for (let k = 0; k < ids.length; k++) {
    const time = columns.timeAt(ids[k]);
    if (time >= start && time < end) return k;
  }
  return -1;
}
