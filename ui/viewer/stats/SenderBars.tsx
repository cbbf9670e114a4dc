// Messages per participant: bars drawn with plain elements (a bar is a box as wide as its share), and the table.
import { useContext } from 'preact/hooks';
import { formatCount } from '../../workspace/format';
import { SenderColorContext } from '../senderColorContext';
import { formatShare } from './statsRows';
import type { SenderRow } from './statsRows';

export function SenderBars({ rows }: { rows: readonly SenderRow[] }) {
  const top = rows.length === 0 ? 0 : rows[0].count;
  const colorOf = useContext(SenderColorContext);
  return (
    <ol class="sender-bars">
      {rows.map((row) => (
        <li key={row.name}>
          <div class="sender-bar-label">
            <span class="sender-bar-name" style={{ color: colorOf(row.name) }}>
              {row.name}
            </span>
            <span class="sender-bar-figure">
              {formatCount(row.count)} · {formatShare(row.percent)}
            </span>
          </div>
          <div class="sender-bar-track">
            <div class="sender-bar-fill" style={{ width: `${top === 0 ? 0 : (row.count * 100) / top}%` }} />
          </div>
        </li>
      ))}
    </ol>
  );
}

export function SenderTable({ rows }: { rows: readonly SenderRow[] }) {
  return (
    <table class="stats-table">
      <thead>
        <tr>
          <th scope="col">Participante</th>
          <th scope="col">Mensajes</th>
          <th scope="col">%</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.name}>
            <th scope="row">{row.name}</th>
            <td>{formatCount(row.count)}</td>
            <td>{formatShare(row.percent)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
