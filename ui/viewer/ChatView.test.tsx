// @vitest-environment happy-dom
// The chat view's rules for filters, search and intents; the timeline is a stand-in that records the scroll
// commands it receives, and makes its own scroll to the end when it is created, as the real one does.
import { act, fireEvent, render, screen } from '@testing-library/preact';
import { useImperativeHandle, useLayoutEffect } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { plainChat } from '../engine/plainChat';
import type { Message } from '../engine/types';
import type { ChatRecord } from '../import/chatLibrary';
import { plainSearchIndex } from '../import/testing/plainSearchIndex';
import type { ViewIntent } from '../workspace/viewIntent';
import { ChatView, type ChatViewProps } from './ChatView';
import type { MessageListProps } from './MessageList';
import { SEARCH_DELAY_MS } from './chatSearch';

vi.mock('../engine', () => ({
  normalizeQuery: (typed: string) => typed.trim().toLowerCase(),
  highlightMatches: (text: string) => [{ text, mark: false }],
}));

const log: string[] = [];
let list: MessageListProps;

vi.mock('./MessageList', () => ({
  MessageList: (props: MessageListProps) => {
    list = props;
    const shown = props.shown.messages;
    useImperativeHandle(
      props.listRef ?? null,
      () => ({
        scrollToMessage: (position: number) => log.push(`message ${shown[position]?.id}`),
        scrollToDayOf: (position: number) => log.push(`day of ${shown[position]?.id}`),
        positionOfDay: (day: string) => (day === '2024-01-04' ? shown.findIndex((m) => m.id >= 3) : -1),
        scrollToStart: () => log.push('start'),
        scrollToEnd: () => log.push('end'),
      }),
      [shown],
    );
    useLayoutEffect(() => void log.push('end'), [props.chatKey]);
    return null;
  },
}));

// Ana writes the even messages, Beto the odd ones; "hola" is in messages 1, 4 and 7.
const messages: readonly Message[] = plainChat(
  Array.from({ length: 10 }, (_, id) => ({
    id,
    text: id % 3 === 1 ? 'hola' : `mensaje ${id}`,
    sender: id % 2 === 0 ? 'Ana' : 'Beto',
    type: id === 9 ? ('image' as const) : ('text' as const),
    timestamp: new Date(2024, 0, 1 + id),
  })),
).messages;

function record(msgs: readonly Message[] = messages): ChatRecord {
  return {
    id: 'chat-1',
    title: 'Prueba',
    parsed: plainChat(msgs, { senders: ['Ana', 'Beto'] }),
    searchIndex: plainSearchIndex(msgs),
    mediaMap: new Map(),
    dateOrder: 'DMY',
  } as unknown as ChatRecord;
}

function view(intent: ViewIntent | null = null, chat = record()) {
  const props: ChatViewProps = { chat, intent, onDateOrderChange: () => undefined, onToggleSidebar: () => undefined };
  const result = render(<ChatView {...props} />);
  return { ...result, update: (change: Partial<typeof props>) => result.rerender(<ChatView {...props} {...change} />) };
}

const type = (query: string) => {
  fireEvent.input(screen.getByRole('textbox', { name: 'Buscar en el chat' }), { target: { value: query } });
  act(() => void vi.advanceTimersByTime(SEARCH_DELAY_MS));
};
const choose = (name: string, value: string) =>
  fireEvent.change(screen.getByRole('combobox', { name }), { target: { value } });

describe('ChatView', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    log.length = 0;
  });
  afterEach(() => vi.useRealTimers());

  it('created with a jump, scrolls to the end first and then to the target, which it outlines', () => {
    view({ kind: 'jump', messageId: 3, token: 1 });
    expect(log).toEqual(['end', 'message 3']);
    expect(list.activeMessageId).toBe(3);
  });

  it('a jump empties filters and search at once, even when they hid the target', () => {
    const { update } = view();
    choose('Filtrar por remitente', 'Ana');
    type('hola');
    expect(screen.getByText('1 de 1')).toBeTruthy();
    log.length = 0;
    update({ intent: { kind: 'jump', messageId: 7, token: 1 } });
    expect(list.shown.ids.length).toBe(messages.length);
    expect(list.normQuery).toBe('');
    expect((screen.getByRole('textbox', { name: 'Buscar en el chat' }) as HTMLInputElement).value).toBe('');
    expect(log).toEqual(['message 7']);
    expect(list.activeMessageId).toBe(7);
    // Asking for the same message again scrolls again; the same intent twice does nothing.
    update({ intent: { kind: 'jump', messageId: 7, token: 2 } });
    update({ intent: { kind: 'jump', messageId: 7, token: 2 } });
    expect(log).toEqual(['message 7', 'message 7']);
  });

  it('a sender intent keeps the search and moves to its first hit among that sender, dropping the jump target', () => {
    const { update } = view({ kind: 'jump', messageId: 2, token: 1 });
    type('hola');
    log.length = 0;
    update({ intent: { kind: 'sender', sender: 'Beto', token: 2 } });
    expect(Array.from(list.shown.ids)).toEqual([1, 3, 5, 7, 9]);
    expect(log).toEqual(['message 1']);
    expect(list.activeMessageId).toBe(1);
    choose('Filtrar por tipo', 'image');
    expect(screen.getByRole('button', { name: /Limpiar filtros/ })).toBeTruthy();
    expect(list.activeMessageId).toBe(-1);
  });

  it('after a re-parse scrolls to the jump target, then to the current hit, which wins', () => {
    const { update } = view({ kind: 'jump', messageId: 2, token: 1 });
    type('hola');
    log.length = 0;
    const reparsed = messages.map((m) => ({ ...m }));
    update({ chat: record(reparsed) });
    expect(log).toEqual(['message 2', 'message 1']);
    expect(list.activeMessageId).toBe(1);
  });

  it("shows the date order being parsed again in place of the chat's, busy, until the new parse arrives", () => {
    const asked: string[] = [];
    const onDateOrderChange = (order: string) => void asked.push(order);
    const { update } = view();
    update({ onDateOrderChange });
    const select = () => screen.getByRole('combobox', { name: /Fechas/ }) as HTMLSelectElement;
    choose('Fechas', 'MDY');
    expect(asked).toEqual(['MDY']);
    update({ onDateOrderChange, pendingDateOrder: 'MDY' });
    expect([select().value, select().getAttribute('aria-busy')]).toEqual(['MDY', 'true']);
    update({ onDateOrderChange, chat: { ...record(), dateOrder: 'MDY' }, pendingDateOrder: null });
    expect([select().value, select().getAttribute('aria-busy')]).toEqual(['MDY', null]);
  });

  it('shows the empty state with its hint when nothing passes, and the count of what is shown', () => {
    view();
    expect(screen.queryByText(/ de 10$/)).toBeNull();
    choose('Elegir quién sos en el chat', 'Ana');
    expect(screen.queryByRole('button', { name: /Limpiar filtros/ })).toBeNull();
    choose('Filtrar por remitente', 'Ana');
    expect(screen.getByText('5 de 10')).toBeTruthy();
    choose('Filtrar por tipo', 'image');
    expect(screen.getByText('No hay mensajes que mostrar')).toBeTruthy();
    expect(screen.getByText('Probá aflojar los filtros de remitente, tipo o fechas.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Ir al final del chat' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Limpiar filtros/ }));
    expect(screen.getByRole('button', { name: 'Ir al final del chat' })).toBeTruthy();
  });

  it('jumps to a date within the filters: the day at the top, its first shown message outlined; Escape goes back', () => {
    view();
    choose('Filtrar por remitente', 'Beto');
    log.length = 0;
    fireEvent.click(screen.getByRole('button', { name: 'Ir a una fecha' }));
    const field = screen.getByRole('textbox', { name: 'Ir a la fecha' }) as HTMLInputElement;
    fireEvent.input(field, { target: { value: '04012024' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(log).toEqual(['day of 3']);
    expect(list.activeMessageId).toBe(3);
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(screen.queryByRole('textbox', { name: 'Ir a la fecha' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Ir a una fecha' }));
  });

  it('focuses the search field with Ctrl+F or Cmd+F and selects its text', () => {
    view();
    const field = screen.getByRole('textbox', { name: 'Buscar en el chat' }) as HTMLInputElement;
    type('asado');
    field.blur();
    for (const modifier of [{ ctrlKey: true }, { metaKey: true }]) {
      const event = new KeyboardEvent('keydown', { key: 'F', cancelable: true, ...modifier });
      window.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(field);
      expect([field.selectionStart, field.selectionEnd]).toEqual([0, 5]);
    }
  });
});
