// The day of the top row, floating at the top of the timeline while it scrolls, in the day divider's style.
import { useEffect, useState } from 'preact/hooks';
import { formatDayLabel } from '../workspace/format';
import type { TimelineRows } from './timelineRows';
import type { TimelineScroller } from './timelineScroller';

/** How long the floating day stays once scrolling stops. */
export const FLOATING_DAY_MS = 1500;

export function FloatingDay({ scroller, rows }: { scroller: TimelineScroller; rows: TimelineRows }) {
  const moves = scroller.moves;
  const [shownFor, setShownFor] = useState(moves);
  useEffect(() => {
    const timer = setTimeout(() => setShownFor(moves), FLOATING_DAY_MS);
    return () => clearTimeout(timer);
  }, [moves]);
  if (shownFor === moves || rows.count === 0) return null;
  const top = Math.min(scroller.topRow, rows.count - 1);
  // The top row's own divider says the same thing.
  if (rows.messageAt(top) < 0) return null;
  return (
    <div class="floating-day" aria-hidden="true">
      <span class="day-chip">{formatDayLabel(rows.dayDate(rows.dayOfRow(top)))}</span>
    </div>
  );
}
