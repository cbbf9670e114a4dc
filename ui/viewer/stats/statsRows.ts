// What the statistics panel lists, worked out from the engine's figures: the participants by their count and
// share, the months by name, the weekdays.
import { formatCount } from '../../workspace/format';

export interface SenderRow {
  readonly name: string;
  readonly count: number;
  /** Share of all participants' messages, a whole percentage. */
  readonly percent: number;
}

/** Participants by their messages, most first (a tie keeps the order of `senders`); notices are not counted. */
export function senderRows(senders: readonly string[], perSender: ArrayLike<number>): SenderRow[] {
  let total = 0;
  for (let i = 0; i < senders.length; i++) total += perSender[i] ?? 0;
  return senders
    .map((name, i) => ({
      name,
      count: perSender[i] ?? 0,
      percent: total === 0 ? 0 : Math.round(((perSender[i] ?? 0) * 100) / total),
      i,
    }))
    .sort((a, b) => b.count - a.count || a.i - b.i)
    .map(({ name, count, percent }) => ({ name, count, percent }));
}

/** A share as the page writes it: "38 %". */
export function formatShare(percent: number): string {
  return `${percent} %`;
}

// Built once, as the shared formatters are.
const monthFormat = new Intl.DateTimeFormat('es', { month: 'long', year: 'numeric' });

/** The local month `month` (year × 12 + month index) as "Marzo de 2024". */
export function formatMonth(month: number): string {
  const text = monthFormat.format(monthStart(month));
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** Local midnight of the first day of month `month` (year × 12 + month index). */
export function monthStart(month: number): Date {
  const date = new Date(2000, 0, 1);
  date.setFullYear(Math.floor(month / 12), month % 12, 1);
  return date;
}

/** The month index (year × 12 + month index) of local time `ms`. */
export function monthOf(ms: number): number {
  const date = new Date(ms);
  return date.getFullYear() * 12 + date.getMonth();
}

export const WEEKDAYS = ['Lunes', 'Martes', 'Miércoles', 'Jueves', 'Viernes', 'Sábado', 'Domingo'] as const;
export const WEEKDAYS_SHORT = ['Lun', 'Mar', 'Mié', 'Jue', 'Vie', 'Sáb', 'Dom'] as const;

/** "{n} mensajes", the count through `formatCount`; the word stays plural as in the top bar. */
export function messagesLabel(n: number): string {
  return `${formatCount(n)} mensajes`;
}
