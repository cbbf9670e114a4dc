import { describe, expect, it } from 'vitest';
import { MESSAGE_TYPES } from '../engine/types';
import type { Message, MessageType } from '../engine/types';
import { dayBound, filterMessages, NO_FILTERS, positionOfId } from './chatFilters';

const msg = (id: number, sender: string, type: MessageType, timestamp: Date): Message => ({ id, sender, type, timestamp, text: '' });

// Run under several zones by `make test-ui`: the bounds are local calendar days wherever the machine is.
describe('filters', () => {
  const messages = [
    msg(0, '', 'system', new Date(2024, 2, 4, 23, 59, 59)),
    msg(1, 'Ana', 'text', new Date(2024, 2, 5, 0, 0, 0)),
    msg(2, 'Beto', 'image', new Date(2024, 2, 5, 12, 0, 0)),
    msg(3, 'Ana', 'image', new Date(2024, 2, 5, 23, 59, 59)),
    msg(4, 'Ana', 'text', new Date(2024, 2, 6, 0, 0, 0)),
  ];
  const ids = (list: readonly Message[]) => list.map((m) => m.id);

  it('with no filter gives the very same list', () => {
    expect(filterMessages(messages, NO_FILTERS)).toBe(messages);
  });

  it.each([
    { filters: { dateFrom: '2024-03-05', dateTo: '2024-03-05' }, shown: [1, 2, 3] },
    { filters: { dateFrom: '2024-03-06' }, shown: [4] },
    { filters: { dateTo: '2024-03-04' }, shown: [0] },
    { filters: { dateFrom: '2024-03-06', dateTo: '2024-03-05' }, shown: [] },
    { filters: { senderFilter: 'Ana' }, shown: [1, 3, 4] },
    { filters: { typeFilter: 'image' as const }, shown: [2, 3] },
    { filters: { typeFilter: 'text' as const, dateTo: '2024-03-05' }, shown: [1] },
    { filters: { senderFilter: 'Nadie' }, shown: [] },
  ])('keeps $shown for $filters, from the messages and from the columns alike', ({ filters, shown }) => {
    expect(ids(filterMessages(messages, { ...NO_FILTERS, ...filters }))).toEqual(shown);
    // The numbers as a parse keeps them, read by the plainest pass.
    const numbers = messages.map((m) => ({
      time: m.timestamp.getTime(),
      type: MESSAGE_TYPES.indexOf(m.type),
      sender: ['Ana', 'Beto'].indexOf(m.sender),
    }));
    const columns = {
      timeAt: (id: number) => numbers[id].time,
      typeAt: (id: number) => numbers[id].type,
      idsWhere: (sender: number | undefined, type: number | undefined, from: number, to: number) =>
        Uint32Array.from(
          numbers.flatMap((n, id) =>
            (sender === undefined || n.sender === sender) && (type === undefined || n.type === type) && n.time >= from && n.time <= to ? [id] : [],
          ),
        ),
    };
    const chat = { messages, senders: ['Ana', 'Beto'], columns };
    expect(ids(filterMessages(messages, { ...NO_FILTERS, ...filters }, chat))).toEqual(shown);
  });

  it('bounds a day from its first to its last millisecond in local time', () => {
    expect(dayBound('2024-03-31', false)).toBe(new Date(2024, 2, 31).getTime());
    expect(dayBound('2024-03-31', true)).toBe(new Date(2024, 3, 1).getTime() - 1);
    expect(dayBound('', false)).toBeNaN();
  });

  it('finds a message position by id in a shown list', () => {
    const shown = filterMessages(messages, { ...NO_FILTERS, senderFilter: 'Ana' });
    expect([1, 3, 4, 2, 99].map((id) => positionOfId(shown, id))).toEqual([0, 1, 2, -1, -1]);
  });
});
