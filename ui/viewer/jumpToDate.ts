// Where "Ir a la fecha" lands in a shown list: the first shown message of the day asked for, else of the next
// day that has one, else of the last day. Read from the timeline's days, not from every message.
import { dayBound } from './chatFilters';

/** What the resolution reads of a row model (`TimelineRows`): its days in list order. */
export interface ListDays {
  readonly dayCount: number;
  /** The timestamp of the first message of day `d`. */
  dayDate(d: number): Date;
  /** The position in the list of day `d`'s first message. */
  dayFirstPosition(d: number): number;
}

/**
 * The position of the first shown message (in list order) of `day` ("yyyy-mm-dd", a local calendar day) or of
 * the earliest later day that has one; past the last day, the first message of the last day. -1 for an empty
 * list or an unreadable day. A calendar day may come back in a list whose times are out of order: its first
 * appearance counts.
 */
export function positionForDay(days: ListDays, day: string): number {
  const from = dayBound(day, false);
  if (Number.isNaN(from) || days.dayCount === 0) return -1;
  let after = -1;
  let afterStart = Infinity;
  let latest = -1;
  let latestStart = -Infinity;
  for (let d = 0; d < days.dayCount; d++) {
    const date = days.dayDate(d);
    const start = new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
    if (start >= from && start < afterStart) [after, afterStart] = [d, start];
    if (start > latestStart) [latest, latestStart] = [d, start];
  }
  return days.dayFirstPosition(after >= 0 ? after : latest);
}
