// Date-time texts from the cloud service, read safely: an unreadable one shows as "—" instead of failing a view.
import { formatShortDate } from '../workspace/format';

/** `formatShortDate` of an ISO 8601 text, or "—" when it cannot be read. */
export function shortDateOf(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '—' : formatShortDate(date);
}
