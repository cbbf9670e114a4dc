// The label that opens each calendar day of the timeline.
import { formatDayLabel } from '../workspace/format';

export function DayDivider({ date }: { date: Date }) {
  return (
    <div class="day-row">
      <span class="day-chip">{formatDayLabel(date)}</span>
    </div>
  );
}
