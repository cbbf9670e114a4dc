// The text of a date field: calendar days read and shown as dd/mm/aaaa whatever the system's language, kept
// as the "yyyy-mm-dd" text date inputs give.

/** "yyyy-mm-dd" → "dd/mm/aaaa" as shown; empty for an empty or unreadable day. */
export function showDay(day: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  return match === null ? '' : `${match[3]}/${match[2]}/${match[1]}`;
}

/**
 * What a person typed → "yyyy-mm-dd", or '' when it names no real day. Takes "15/06/2021", "15-6-2021",
 * "15.06.21" and bare digits "15062021" (ddmmaaaa) or "150621" (ddmmaa); two-digit years are 20xx.
 */
export function readDay(typed: string): string {
  const text = typed.trim();
  let parts: string[] | null = null;
  if (/^\d{8}$/.test(text) || /^\d{6}$/.test(text)) parts = [text.slice(0, 2), text.slice(2, 4), text.slice(4)];
  else {
    const match = /^(\d{1,2})\s*[/.-]\s*(\d{1,2})\s*[/.-]\s*(\d{2}|\d{4})$/.exec(text);
    if (match !== null) parts = [match[1], match[2], match[3]];
  }
  if (parts === null) return '';
  const [d, m, y] = [Number(parts[0]), Number(parts[1]), Number(parts[2].length === 2 ? `20${parts[2]}` : parts[2])];
  const date = new Date(2000, m - 1, d);
  date.setFullYear(y);
  if (date.getFullYear() !== y || date.getMonth() !== m - 1 || date.getDate() !== d) return '';
  return dayOf(date);
}

/** The local calendar day of `date` as "yyyy-mm-dd". */
export function dayOf(date: Date): string {
  const pad = (n: number, width = 2) => String(n).padStart(width, '0');
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** `day` kept within `min` and `max` (all "yyyy-mm-dd"; an empty bound is no bound). */
export function clampDay(day: string, min: string, max: string): string {
  if (min !== '' && day < min) return min;
  if (max !== '' && day > max) return max;
  return day;
}

/** The weeks of a month for a calendar, Monday first: each day as "yyyy-mm-dd", '' for the padding. */
export function monthGrid(year: number, month: number): string[][] {
  const first = new Date(year, month, 1);
  const lead = (first.getDay() + 6) % 7;
  const days = new Date(year, month + 1, 0).getDate();
  const cells: string[] = Array.from({ length: lead }, () => '');
  for (let d = 1; d <= days; d++) cells.push(dayOf(new Date(year, month, d)));
  while (cells.length % 7 !== 0) cells.push('');
  const weeks: string[][] = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}
