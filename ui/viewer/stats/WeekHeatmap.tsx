// Activity by weekday and hour: a 7 × 24 grid of cells whose accent strength follows the count (plain
// elements: uPlot draws series over an axis, not a matrix), and the same figures as a table.
import { formatCount } from '../../workspace/format';
import { WEEKDAYS, WEEKDAYS_SHORT } from './statsRows';

const HOURS = Array.from({ length: 24 }, (_, h) => h);
const LABELLED_HOURS = new Set([0, 6, 12, 18]);

function maxOf(weekHours: ArrayLike<number>): number {
  let max = 0;
  for (let i = 0; i < weekHours.length; i++) max = Math.max(max, weekHours[i]);
  return max;
}

export function WeekHeatmap({ weekHours }: { weekHours: ArrayLike<number> }) {
  const max = maxOf(weekHours);
  return (
    <div class="week-heatmap">
      <span />
      {HOURS.map((h) => (
        <span key={h} class="heat-hour">
          {LABELLED_HOURS.has(h) ? h : ''}
        </span>
      ))}
      {WEEKDAYS_SHORT.map((day, d) => [
        <span key={day} class="heat-day">
          {day}
        </span>,
        ...HOURS.map((h) => {
          const n = weekHours[d * 24 + h];
          // A day with any message stays visible beside an empty one.
          const strength = n === 0 ? 0 : 0.15 + (0.85 * n) / max;
          return (
            <span
              key={`${day}-${h}`}
              class="heat-cell"
              style={{ '--heat': strength.toFixed(3) }}
              title={`${WEEKDAYS[d]}, ${h}:00: ${formatCount(n)}`}
            />
          );
        }),
      ])}
    </div>
  );
}

export function WeekTable({ weekHours }: { weekHours: ArrayLike<number> }) {
  return (
    <table class="stats-table">
      <thead>
        <tr>
          <th scope="col">Día</th>
          {HOURS.map((h) => (
            <th key={h} scope="col">
              {`${h} h`}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {WEEKDAYS.map((day, d) => (
          <tr key={day}>
            <th scope="row">{day}</th>
            {HOURS.map((h) => (
              <td key={h}>{formatCount(weekHours[d * 24 + h])}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
