// Messages per month as columns, drawn by uPlot on a canvas in the theme's colours (read from its variables,
// and again when the system appearance changes), and the same figures as a table.
import { useEffect, useRef, useState } from 'preact/hooks';
import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import { formatCount } from '../../workspace/format';
import { formatMonth, monthStart } from './statsRows';

export interface MonthColumnsProps {
  /** Month index (year × 12 + month index) of the first count. */
  firstMonth: number;
  perMonth: ArrayLike<number>;
}

const HEIGHT = 180;
const axisMonth = new Intl.DateTimeFormat('es', { month: 'short', year: '2-digit' });

function themeColour(element: Element, token: string): string {
  return getComputedStyle(element).getPropertyValue(token).trim() || 'currentColor';
}

function chartOptions(element: HTMLElement, width: number, firstMonth: number, months: number): uPlot.Options {
  const accent = themeColour(element, '--accent');
  const muted = themeColour(element, '--muted');
  const border = themeColour(element, '--border');
  const axis = {
    stroke: muted,
    grid: { stroke: border, width: 1 },
    ticks: { stroke: border, width: 1 },
    font: '11px sans-serif',
  };
  return {
    width,
    height: HEIGHT,
    legend: { show: false },
    cursor: { show: false },
    // The months are evenly spaced columns (x is the month's position), half a column of room at either end.
    scales: {
      x: { time: false, range: () => [-0.5, months - 0.5] },
      y: { range: (_u, _min, max) => [0, Math.max(1, max)] },
    },
    axes: [
      {
        ...axis,
        grid: { show: false },
        splits: () => Array.from({ length: months }, (_, i) => i).filter((i) => i % Math.ceil(months / 8) === 0),
        values: (_u, splits) => splits.map((i) => axisMonth.format(monthStart(firstMonth + i))),
      },
      { ...axis, size: 44, values: (_u, splits) => splits.map((v) => (Number.isInteger(v) ? formatCount(v) : '')) },
    ],
    series: [
      {},
      {
        stroke: accent,
        fill: accent,
        width: 0,
        points: { show: false },
        paths: uPlot.paths.bars?.({ size: [0.7, 48] }),
      },
    ],
  };
}

export function MonthColumns({ firstMonth, perMonth }: MonthColumnsProps) {
  const host = useRef<HTMLDivElement>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    const element = host.current;
    if (element === null) return;
    // Without a canvas to draw on (uPlot would fail later, in a microtask) the table says the same.
    if (document.createElement('canvas').getContext('2d') === null) {
      setFailed(true);
      return;
    }
    const xs = Array.from({ length: perMonth.length }, (_, i) => i);
    const data: uPlot.AlignedData = [xs, Array.from(perMonth)];
    let chart: uPlot | undefined;
    const draw = () => {
      chart?.destroy();
      chart = undefined;
      try {
        chart = new uPlot(
          chartOptions(element, Math.max(element.clientWidth, 200), firstMonth, perMonth.length),
          data,
          element,
        );
      } catch {
        setFailed(true);
      }
    };
    draw();
    const resize = new ResizeObserver(() =>
      chart?.setSize({ width: Math.max(element.clientWidth, 200), height: HEIGHT }),
    );
    resize.observe(element);
    const scheme = window.matchMedia('(prefers-color-scheme: dark)');
    scheme.addEventListener('change', draw);
    return () => {
      resize.disconnect();
      scheme.removeEventListener('change', draw);
      chart?.destroy();
    };
  }, [firstMonth, perMonth]);
  return failed ? null : <div class="month-chart" ref={host} />;
}

export function MonthTable({ firstMonth, perMonth }: MonthColumnsProps) {
  return (
    <table class="stats-table">
      <thead>
        <tr>
          <th scope="col">Mes</th>
          <th scope="col">Mensajes</th>
        </tr>
      </thead>
      <tbody>
        {Array.from({ length: perMonth.length }, (_, i) => (
          <tr key={i}>
            <th scope="row">{formatMonth(firstMonth + i)}</th>
            <td>{formatCount(perMonth[i])}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
