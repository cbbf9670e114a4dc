import { describe, expect, it } from 'vitest';
import { plainChat, type PlainMessage } from '../engine/plainChat';
import { filterChat, NO_FILTERS } from './chatFilters';
import { clampDay, readDay, showDay } from './dateField';
import { positionForDay } from './jumpToDate';
import { wholeChatList } from './shownList';
import { TimelineRows } from './timelineRows';

// Run under several zones by `make test-ui`: in Europe/Madrid 31 March 2024 has 23 hours and 27 October 2024 25.
const at = (id: number, sender: string, y: number, m: number, d: number, h = 12): PlainMessage => ({
  id,
  sender,
  type: sender === '' ? 'system' : 'text',
  timestamp: new Date(y, m, d, h),
  text: `m${id}`,
});

describe('jump to a date', () => {
  const chat = plainChat([
    at(0, '', 2024, 2, 30, 9),
    at(1, 'Ana', 2024, 2, 30, 23),
    at(2, 'Beto', 2024, 2, 31, 0),
    at(3, 'Ana', 2024, 2, 31, 3),
    at(4, 'Beto', 2024, 3, 6, 1),
    at(5, 'Ana', 2024, 3, 7, 0),
    at(6, 'Ana', 2024, 9, 27, 2),
    at(7, 'Beto', 2024, 9, 27, 23),
  ]);
  const whole = wholeChatList(chat);
  const byBeto = filterChat(chat, { ...NO_FILTERS, senderFilter: 'Beto' }, whole);

  it.each([
    { name: 'a day with messages', list: whole, day: '2024-03-30', position: 0 },
    { name: 'a DST change in spring', list: whole, day: '2024-03-31', position: 2 },
    { name: 'a DST change in autumn', list: whole, day: '2024-10-27', position: 6 },
    { name: 'a day without messages goes to the next day with some', list: whole, day: '2024-04-01', position: 4 },
    { name: 'before the first day', list: whole, day: '2020-01-01', position: 0 },
    { name: 'after the last day goes to the last day', list: whole, day: '2030-01-01', position: 6 },
    { name: 'under a sender filter, within what is shown', list: byBeto, day: '2024-03-31', position: 0 },
    { name: 'under a sender filter, to the next day shown', list: byBeto, day: '2024-04-07', position: 2 },
    { name: 'an unreadable day', list: whole, day: 'ayer', position: -1 },
  ])('$name', ({ list, day, position }) => {
    expect(positionForDay(new TimelineRows(list, chat.columns), day)).toBe(position);
  });

  it('finds the first shown message of the day even when the times are out of order', () => {
    const shuffled = plainChat([
      at(0, 'Ana', 2024, 5, 2),
      at(1, 'Ana', 2024, 5, 1),
      at(2, 'Ana', 2024, 5, 3),
      at(3, 'Ana', 2024, 5, 1, 8),
    ]);
    const rows = new TimelineRows(wholeChatList(shuffled), shuffled.columns);
    expect(positionForDay(rows, '2024-06-01')).toBe(1);
    expect(positionForDay(rows, '2030-06-01')).toBe(2);
  });
});

describe('date field text', () => {
  it.each([
    { typed: '15062021', day: '2021-06-15' },
    { typed: '150621', day: '2021-06-15' },
    { typed: '15/06/2021', day: '2021-06-15' },
    { typed: ' 5-6-2021 ', day: '2021-06-05' },
    { typed: '29/02/2024', day: '2024-02-29' },
    { typed: '29/02/2023', day: '' },
    { typed: '31/04/2021', day: '' },
    { typed: '2021-06-15', day: '' },
    { typed: '', day: '' },
  ])('reads "$typed" as "$day"', ({ typed, day }) => {
    expect(readDay(typed)).toBe(day);
  });

  it('shows days as dd/mm/aaaa and keeps them within the bounds', () => {
    expect(showDay('2021-06-15')).toBe('15/06/2021');
    expect(showDay('')).toBe('');
    expect(clampDay('2020-01-01', '2021-01-01', '2021-12-31')).toBe('2021-01-01');
    expect(clampDay('2022-01-01', '2021-01-01', '2021-12-31')).toBe('2021-12-31');
    expect(clampDay('2021-05-05', '', '')).toBe('2021-05-05');
  });
});
