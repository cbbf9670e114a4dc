// Display formatting shared by every view: times, dates, durations, sizes, counts and sender colours.

/** The eight sender colours; `senderColor` picks one by a hash of the name. */
export const SENDER_PALETTE = [
  '#0f766e',
  '#b45309',
  '#be185d',
  '#4338ca',
  '#15803d',
  '#b91c1c',
  '#7e22ce',
  '#0369a1',
] as const;

export type SenderColor = (typeof SENDER_PALETTE)[number];

// Built once: these run for every visible row while a long chat scrolls, and constructing an
// Intl formatter costs far more than applying one. All of them read the machine's local zone.
const clockFormat = new Intl.DateTimeFormat('es', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
const shortDateFormat = new Intl.DateTimeFormat('es', { day: '2-digit', month: '2-digit', year: '2-digit' });
const dayLabelFormat = new Intl.DateTimeFormat('es', {
  weekday: 'long',
  day: 'numeric',
  month: 'long',
  year: 'numeric',
});
// "es" only groups from five digits on (1234 but 12.345); min2 states that outright instead of
// trusting every engine's locale data to carry it.
const countFormat = new Intl.NumberFormat('es', { useGrouping: 'min2', maximumFractionDigits: 0 });

const SIZE_UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

const NO_VALUE = '—';

// Intl throws a RangeError for an invalid Date; a formatter never fails, so such a time shows the dash.
function formatTime(format: Intl.DateTimeFormat, time: Date): string | null {
  return Number.isNaN(time.getTime()) ? null : format.format(time);
}

/** Local time as hours and minutes, both two digits, 24-hour clock: "09:05", "00:00"; "—" for an invalid Date. */
export function formatClock(time: Date): string {
  return formatTime(clockFormat, time) ?? NO_VALUE;
}

/** Local date as two-digit day, month and year: "05/03/24"; "—" for an invalid Date. */
export function formatShortDate(time: Date): string {
  return formatTime(shortDateFormat, time) ?? NO_VALUE;
}

/** Local date in full with a capital weekday: "Martes, 5 de marzo de 2024"; "—" for an invalid Date. */
export function formatDayLabel(time: Date): string {
  const label = formatTime(dayLabelFormat, time);
  return label === null ? NO_VALUE : label.charAt(0).toUpperCase() + label.slice(1);
}

/**
 * How long ago a date-time text from the cloud service lies, rounded down: "hace instantes",
 * "hace {n} min", "hace {n} h", then the short date. "—" for an unreadable text or a future time.
 */
export function formatRelativeTime(value: string): string {
  const then = new Date(value);
  const elapsedMs = Date.now() - then.getTime();
  if (!(elapsedMs >= 0)) return NO_VALUE; // NaN (unparseable) fails this test too
  const minutes = Math.floor(elapsedMs / 60_000);
  if (minutes < 1) return 'hace instantes';
  if (minutes < 60) return `hace ${minutes} min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `hace ${hours} h`;
  return formatShortDate(then);
}

/** Seconds as "m:ss" with minutes growing past 59 ("62:05"); "0:00" for negative or non-finite. */
export function formatPlaybackTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const minutes = Math.floor(seconds / 60);
  const secs = Math.floor(seconds % 60);
  return `${minutes}:${secs < 10 ? '0' : ''}${secs}`;
}

/**
 * A size in bytes with binary steps and two-letter units: "1023 B", "1.3 KB", "100 KB", "1024 TB".
 * "—" for negative or non-finite input.
 */
export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return NO_VALUE;
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  // Dividing by 1024 is exact, so `value` is the exact quotient. toFixed rounds that exact binary
  // value with halves going up (1.25 → "1.3"), where scaling by ten first could land on a false half.
  const digits = value >= 100 ? Math.round(value).toString() : value.toFixed(1);
  return `${digits} ${SIZE_UNITS[unit]}`;
}

/** A whole number with the "es" grouping, which starts at five digits: 1234, 12.345, 1.234.567. */
export function formatCount(n: number): string {
  return countFormat.format(n);
}

// A 31-multiplier hash over the UTF-16 code units of a name, exactly as given (no trimming, case folding or
// accent removal).
function nameHash(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) {
    h = (Math.imul(h, 31) + name.charCodeAt(i)) >>> 0;
  }
  return h;
}

/** A stable colour for a name: its hash picks an entry of `SENDER_PALETTE` (contact cards' initials). */
export function senderColor(name: string): SenderColor {
  return SENDER_PALETTE[nameHash(name) % 8];
}

/**
 * How many colours sender names have in each appearance: the style sheet's tokens `--sender-0` to `--sender-11`,
 * each at least 4.5:1 on the other side's bubble of its appearance.
 */
export const SENDER_COLOR_COUNT = 12;

const SENDER_COLOR_VALUES = Array.from({ length: SENDER_COLOR_COUNT }, (_, i) => `var(--sender-${i})`);

/**
 * The colours of one chat's senders, as style values that follow the appearance (`var(--sender-{i})`). In the
 * order given, each sender takes the colour its name hashes to, or the next one still free, so that up to twelve
 * senders never share one (beyond twelve the colours are dealt again). A name not among them gets its hash's.
 */
export function senderColors(senders: readonly string[]): (name: string) => string {
  const slots = new Map<string, number>();
  let taken = new Set<number>();
  for (const sender of senders) {
    if (slots.has(sender)) continue;
    if (taken.size === SENDER_COLOR_COUNT) taken = new Set();
    let slot = nameHash(sender) % SENDER_COLOR_COUNT;
    while (taken.has(slot)) slot = (slot + 1) % SENDER_COLOR_COUNT;
    taken.add(slot);
    slots.set(sender, slot);
  }
  return (name) => SENDER_COLOR_VALUES[slots.get(name) ?? nameHash(name) % SENDER_COLOR_COUNT];
}
