// Display formatters; `make test-ui` runs this file once per zone of TEST_ZONES (one with daylight saving).
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  SENDER_PALETTE,
  formatBytes,
  formatClock,
  formatCount,
  formatDayLabel,
  formatPlaybackTime,
  formatRelativeTime,
  formatShortDate,
  senderColor,
} from './format';

// TZ as set by the caller: ICU reports some zones under an older alias (America/Buenos_Aires).
const zone = process.env.TZ || Intl.DateTimeFormat().resolvedOptions().timeZone;

describe('date formats in local time', () => {
  // Built from local calendar fields, so every zone must give the same texts; a formatter that
  // slipped into UTC would move these by hours (and 23:59 to the next day).
  it.each([
    [new Date(2024, 2, 5, 9, 5), '09:05', '05/03/24', 'Martes, 5 de marzo de 2024'],
    [new Date(2024, 8, 1, 0, 0), '00:00', '01/09/24', 'Domingo, 1 de septiembre de 2024'],
    [new Date(2024, 5, 12, 13, 7), '13:07', '12/06/24', 'Miércoles, 12 de junio de 2024'],
    [new Date(2024, 7, 17, 23, 59), '23:59', '17/08/24', 'Sábado, 17 de agosto de 2024'],
    [new Date(2009, 11, 31, 8, 30), '08:30', '31/12/09', 'Jueves, 31 de diciembre de 2009'],
    [new Date(2024, 0, 1, 12, 0), '12:00', '01/01/24', 'Lunes, 1 de enero de 2024'],
    [new Date(2024, 3, 19, 0, 1), '00:01', '19/04/24', 'Viernes, 19 de abril de 2024'],
    // The days on which Europe changes to and from summer time
    [new Date(2024, 2, 31, 3, 30), '03:30', '31/03/24', 'Domingo, 31 de marzo de 2024'],
    [new Date(2024, 9, 27, 23, 45), '23:45', '27/10/24', 'Domingo, 27 de octubre de 2024'],
  ])('%s → %s, %s, %s', (time, clock, short, label) => {
    expect(formatClock(time)).toBe(clock);
    expect(formatShortDate(time)).toBe(short);
    expect(formatDayLabel(time)).toBe(label);
  });

  it('names every month in lower case, with septiembre', () => {
    const months = Array.from({ length: 12 }, (_, m) => formatDayLabel(new Date(2023, m, 15)).split(' de ')[1]);
    expect(months).toEqual([
      'enero',
      'febrero',
      'marzo',
      'abril',
      'mayo',
      'junio',
      'julio',
      'agosto',
      'septiembre',
      'octubre',
      'noviembre',
      'diciembre',
    ]);
  });

  // Instants across this zone's clock changes, with the local texts they must give.
  const ZONE_CASES: Record<string, [iso: string, clock: string, short: string][]> = {
    'Europe/Madrid': [
      ['2024-03-31T00:59:00Z', '01:59', '31/03/24'], // last minute of winter time
      ['2024-03-31T01:00:00Z', '03:00', '31/03/24'], // 02:00 does not exist
      ['2024-10-27T00:59:00Z', '02:59', '27/10/24'], // first 02:59, summer time
      ['2024-10-27T01:00:00Z', '02:00', '27/10/24'], // the hour repeats in winter time
      ['2024-07-01T21:59:00Z', '23:59', '01/07/24'],
      ['2024-07-01T22:00:00Z', '00:00', '02/07/24'],
    ],
    'America/Argentina/Buenos_Aires': [
      ['2024-03-31T00:59:00Z', '21:59', '30/03/24'],
      ['2024-07-02T02:59:00Z', '23:59', '01/07/24'],
      ['2024-07-02T03:00:00Z', '00:00', '02/07/24'],
    ],
  };

  it.runIf(zone in ZONE_CASES)(`follows the clock changes of ${zone}`, () => {
    for (const [iso, clock, short] of ZONE_CASES[zone]) {
      const time = new Date(iso);
      expect([iso, formatClock(time), formatShortDate(time)]).toEqual([iso, clock, short]);
    }
  });

  it('shows an invalid Date as "—" instead of throwing', () => {
    for (const time of [new Date(NaN), new Date('no es una fecha'), new Date(8.64e15 + 1)]) {
      expect([formatClock(time), formatShortDate(time), formatDayLabel(time)]).toEqual(['—', '—', '—']);
    }
  });

  it('builds its date formatters once, not per call', () => {
    const spy = vi.spyOn(Intl, 'DateTimeFormat');
    const time = new Date(2024, 2, 5, 9, 5);
    for (let i = 0; i < 3; i++) {
      formatClock(time);
      formatShortDate(time);
      formatDayLabel(time);
    }
    expect(spy).not.toHaveBeenCalled();
    spy.mockRestore();
  });
});

describe('formatRelativeTime', () => {
  afterEach(() => vi.useRealTimers());

  const now = new Date('2024-06-12T13:07:30.000Z');
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  const S = 1000;
  const M = 60 * S;
  const H = 60 * M;

  it.each([
    [ago(0), 'hace instantes'],
    [ago(59 * S), 'hace instantes'],
    [ago(60 * S), 'hace 1 min'],
    [ago(59 * M + 59 * S), 'hace 59 min'],
    [ago(60 * M), 'hace 1 h'],
    [ago(119 * M), 'hace 1 h'],
    [ago(23 * H + 59 * M), 'hace 23 h'],
    [ago(24 * H), formatShortDate(new Date(now.getTime() - 24 * H))],
    [ago(400 * 24 * H), formatShortDate(new Date(now.getTime() - 400 * 24 * H))],
    [ago(-1 * S), '—'], // clocks slightly apart: a time just ahead of ours
    ['no es una fecha', '—'],
    ['', '—'],
  ])('%s → %s', (value, expected) => {
    vi.useFakeTimers({ now });
    expect(formatRelativeTime(value)).toBe(expected);
  });

  it('shows a day old time as the short date of that time, not of now', () => {
    vi.useFakeTimers({ now: new Date(2024, 2, 5, 9, 5) });
    expect(formatRelativeTime(new Date(2024, 2, 3, 22, 0).toISOString())).toBe('03/03/24');
  });
});

describe('formatPlaybackTime', () => {
  it.each([
    [0, '0:00'],
    [5.4, '0:05'],
    [59.99, '0:59'],
    [60, '1:00'],
    [3599, '59:59'],
    [3725, '62:05'],
    [-1, '0:00'],
    [NaN, '0:00'],
    [Infinity, '0:00'],
    [-Infinity, '0:00'],
  ])('%s s → %s', (seconds, expected) => {
    expect(formatPlaybackTime(seconds)).toBe(expected);
  });
});

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1280, '1.3 KB'], // exactly 1.25: halves go up, not to even
    [1536, '1.5 KB'],
    [102348, '99.9 KB'],
    [102349, '100.0 KB'], // chosen before rounding: 99.95… keeps its decimal
    [102400, '100 KB'],
    [102912, '101 KB'], // exactly 100.5
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [4194304, '4.0 MB'],
    [1.5 * 2 ** 30, '1.5 GB'],
    [2 ** 40, '1.0 TB'],
    [2 ** 50, '1024 TB'], // no unit past TB
    [-1, '—'],
    [NaN, '—'],
    [Infinity, '—'],
  ])('%s → %s', (bytes, expected) => {
    expect(formatBytes(bytes)).toBe(expected);
  });

  it('rounds the exact value, not a copy scaled by ten', () => {
    // 1484.8 / 1024 is the double nearest 1.45, which lies just below it; times ten it rounds to 14.5.
    expect(formatBytes(1484.8)).toBe('1.4 KB');
  });
});

describe('formatCount', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1234, '1234'],
    [9999, '9999'],
    [10000, '10.000'],
    [12345, '12.345'],
    [1234567, '1.234.567'],
    [1000000000, '1.000.000.000'],
  ])('%s → %s', (n, expected) => {
    expect(formatCount(n)).toBe(expected);
  });
});

describe('senderColor', () => {
  it.each([
    ['', '#0f766e'], // hash 0
    ['A', '#b45309'], // 65
    ['Ana', '#15803d'], // 65972
    ['Juan', '#0f766e'], // 2320088
    ['María', '#be185d'], // 74117842
    ['Maria', '#7e22ce'], // 74113750
  ])('%j → %s', (name, expected) => {
    expect(senderColor(name)).toBe(expected);
  });

  it('hashes UTF-16 code units, wrapping at 2^32', () => {
    // U+1F600 counts as its two surrogates D83D DE00; a long name overflows 32 bits many times.
    const reference = (units: number[]) => {
      let h = 0n;
      for (const u of units) h = (h * 31n + BigInt(u)) % 2n ** 32n;
      return SENDER_PALETTE[Number(h % 8n)];
    };
    for (const name of ['😀', 'Ana 😀 López', 'Ñ'.repeat(40), ' Juan ', 'juan']) {
      const units = Array.from({ length: name.length }, (_, i) => name.charCodeAt(i));
      expect([name, senderColor(name)]).toEqual([name, reference(units)]);
    }
  });
});
