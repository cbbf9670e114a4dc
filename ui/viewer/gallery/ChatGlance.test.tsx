// @vitest-environment happy-dom
// The chat view's two glance panels: the top bar's buttons open and close them, and a gallery item goes to its
// message as a jump does. The timeline is a stand-in that records the scroll commands it receives.
import { fireEvent, render, screen } from '@testing-library/preact';
import { useImperativeHandle } from 'preact/hooks';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine/module';
import { plainChat } from '../../engine/plainChat';
import type { ChatRecord } from '../../import/chatLibrary';
import { mediaMapOf } from '../../import/testing/mediaMapOf';
import { plainSearchIndex } from '../../import/testing/plainSearchIndex';
import { ChatView } from '../ChatView';
import type { MessageListProps } from '../MessageList';

const log: string[] = [];
let list: MessageListProps;

vi.mock('../MessageList', () => ({
  MessageList: (props: MessageListProps) => {
    list = props;
    const { ids } = props.shown;
    useImperativeHandle(
      props.listRef ?? null,
      () => ({
        scrollToMessage: (position: number) => log.push(`message ${ids[position]}`),
        scrollToDayOf: () => undefined,
        positionOfDay: () => -1,
        scrollToStart: () => undefined,
        scrollToEnd: () => undefined,
      }),
      [ids],
    );
    return null;
  },
}));

beforeAll(async () => {
  await initEngine();
  for (const [property, px] of [
    ['clientHeight', 600],
    ['clientWidth', 340],
  ] as const) {
    Object.defineProperty(HTMLElement.prototype, property, { configurable: true, get: () => px });
  }
});

// Ana sends the photos (messages 1 and 4), Beto the texts.
const chat = plainChat(
  Array.from({ length: 6 }, (_, id) => ({
    id,
    text: id === 1 || id === 4 ? '' : `mensaje ${id}`,
    sender: id === 1 || id === 4 ? 'Ana' : 'Beto',
    type: id === 1 || id === 4 ? ('image' as const) : ('text' as const),
    timestamp: new Date(2024, 2, 1 + id),
    ...(id === 1 || id === 4 ? { attachmentFileName: `IMG-${id}.jpg` } : {}),
  })),
);

function record(): ChatRecord {
  return {
    id: 'chat-1',
    title: 'Prueba',
    parsed: chat,
    searchIndex: plainSearchIndex(chat.messages),
    mediaMap: mediaMapOf([
      ['IMG-1.jpg', 'blob:1'],
      ['IMG-4.jpg', 'blob:4'],
    ]),
    dateOrder: 'DMY',
  } as unknown as ChatRecord;
}

const button = (name: string) => screen.getByRole('button', { name });
const panel = (name: string) => screen.queryByRole('complementary', { name });

describe('ChatView glance panels', () => {
  beforeEach(() => {
    log.length = 0;
  });

  it('opens one panel at a time from the top bar; its button or Escape closes it', () => {
    render(<ChatView chat={record()} intent={null} onDateOrderChange={() => {}} onToggleSidebar={() => {}} />);
    fireEvent.click(button('Archivos del chat'));
    expect(panel('Archivos del chat')).toBeTruthy();
    expect(button('Archivos del chat').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(button('Estadísticas del chat'));
    expect(panel('Archivos del chat')).toBeNull();
    expect(panel('Estadísticas del chat')).toBeTruthy();
    fireEvent.click(button('Estadísticas del chat'));
    expect(panel('Estadísticas del chat')).toBeNull();
    fireEvent.click(button('Archivos del chat'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(panel('Archivos del chat')).toBeNull();
  });

  it("goes to a gallery item's message and outlines it, keeping filters that show it and clearing those that hide it", () => {
    render(<ChatView chat={record()} intent={null} onDateOrderChange={() => {}} onToggleSidebar={() => {}} />);
    fireEvent.change(screen.getByRole('combobox', { name: 'Filtrar por remitente' }), { target: { value: 'Ana' } });
    fireEvent.click(button('Archivos del chat'));
    fireEvent.click(button('Ir al mensaje: IMG-4.jpg'));
    expect(log).toEqual(['message 4']);
    expect(list.activeMessageId).toBe(4);
    expect([...list.shown.ids]).toEqual([1, 4]);
    // Beto's messages only: Ana's photo is hidden, so the filters clear first.
    fireEvent.change(screen.getByRole('combobox', { name: 'Filtrar por remitente' }), { target: { value: 'Beto' } });
    log.length = 0;
    fireEvent.click(button('Ir al mensaje: IMG-1.jpg'));
    expect(list.shown.ids.length).toBe(6);
    expect(log).toEqual(['message 1']);
    expect(list.activeMessageId).toBe(1);
    expect(panel('Archivos del chat')).toBeTruthy();
  });
});
