// @vitest-environment happy-dom
// The real timeline over a real row model, in a page without layout: the viewport is given a height, rows keep
// their estimated heights, and the attachment part is a stand-in that shows which media it was given.
import { act, render } from '@testing-library/preact';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { plainChat, type PlainMessage } from '../engine/plainChat';
import type { MediaMap, MediaRef } from '../import/archiveReader';
import { filterChat, NO_FILTERS } from './chatFilters';
import { MessageList, type MessageListHandle, type MessageListProps } from './MessageList';
import { wholeChatList } from './shownList';

vi.mock('../engine', () => ({
  renderMessageTexts: (texts: string[]) =>
    texts.map((value) => [{ link: false, value, runs: [{ text: value, mark: false }] }]),
  highlightAllMatches: (texts: string[]) => texts.map((text) => [{ text, mark: false }]),
  highlightMatches: (text: string) => [{ text, mark: false }],
}));
// Counts its draws: a row's content draws again only when what it shows changed.
const attachmentDraws = vi.hoisted(() => ({ count: 0 }));
vi.mock('./attachments/AttachmentView', () => ({
  AttachmentView: ({ media }: { media?: MediaRef }) => {
    attachmentDraws.count++;
    return <i class="media">{media?.name ?? 'sin archivo'}</i>;
  },
}));

const VIEW = 600;
const stubs: [object, string, PropertyDescriptor | undefined][] = [];
beforeAll(() => {
  // No layout here: the viewport has a height, and the scroll offset is kept as set, within the content.
  const proto = HTMLElement.prototype;
  stubs.push([proto, 'clientHeight', Object.getOwnPropertyDescriptor(proto, 'clientHeight')]);
  stubs.push([proto, 'scrollTop', Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop')]);
  const tops = new WeakMap<Element, number>();
  Object.defineProperty(proto, 'clientHeight', {
    configurable: true,
    get() {
      return (this as HTMLElement).classList.contains('chat-scroll') ? VIEW : 0;
    },
  });
  Object.defineProperty(proto, 'scrollTop', {
    configurable: true,
    get() {
      return tops.get(this as Element) ?? 0;
    },
    set(value: number) {
      const inner = (this as HTMLElement).firstElementChild as HTMLElement | null;
      const height = parseFloat(inner?.style.height ?? '0') || 0;
      tops.set(this as Element, Math.max(0, Math.min(value, height - VIEW)));
    },
  });
  (proto as unknown as { scrollTo: unknown }).scrollTo = function (this: HTMLElement, options: ScrollToOptions) {
    this.scrollTop = options.top ?? 0;
  };
});
afterAll(() => {
  for (const [owner, name, descriptor] of stubs) if (descriptor) Object.defineProperty(owner, name, descriptor);
});

// Three days of messages; Ana, Beto, a notice, a photo whose file the archive has, and one it lacks.
const chat = plainChat(
  Array.from({ length: 300 }, (_, id): PlainMessage => {
    const timestamp = new Date(2024, 4, 1 + Math.floor(id / 100), 8, id % 60);
    if (id === 0) return { id, timestamp, sender: '', type: 'system', text: 'Ana creó el grupo' };
    if (id === 297 || id === 298)
      return { id, timestamp, sender: 'Beto', type: 'image', text: '', attachmentFileName: `foto${id}.jpg` };
    return { id, timestamp, sender: id % 2 === 0 ? 'Ana' : 'Beto', type: 'text', text: `mensaje ${id}` };
  }),
);
const whole = wholeChatList(chat);
// One ref per name, as the archive's map hands out.
const photo297 = { name: 'foto297.jpg' } as MediaRef;
const media: MediaMap = {
  size: 1,
  get: (name) => (name === 'foto297.jpg' ? photo297 : undefined),
  keys: () => ['foto297.jpg'][Symbol.iterator](),
  urls: () => [],
  release: () => {},
};

function list(change: Partial<MessageListProps> = {}) {
  const handle: { current: MessageListHandle | null } = { current: null };
  const props: MessageListProps = {
    shown: whole,
    columns: chat.columns,
    mediaMap: media,
    meSender: '',
    normQuery: '',
    activeMessageId: -1,
    chatKey: 'chat-1',
    onOpenImage: () => {},
    listRef: handle,
    ...change,
  };
  const view = render(<MessageList {...props} />);
  const scroller = view.container.querySelector<HTMLElement>('.chat-scroll')!;
  return {
    ...view,
    handle,
    scroller,
    update: (next: Partial<MessageListProps>) => view.rerender(<MessageList {...props} {...next} />),
    rows: () => [...view.container.querySelectorAll<HTMLElement>('.vrow')].map((row) => Number(row.dataset.row)),
  };
}

describe('MessageList', () => {
  it('starts at the end once, shows each row by its kind, and passes the own, active and media props', () => {
    const view = list({ meSender: 'Ana', activeMessageId: 297 });
    const { scroller } = view;
    const inner = scroller.firstElementChild as HTMLElement;
    expect(scroller.scrollTop).toBe(parseFloat(inner.style.height) - VIEW);
    expect(view.rows()).toContain(302);
    expect(scroller.getAttribute('aria-label')).toBe('Mensajes');
    expect(scroller.tabIndex).toBe(0);

    const rowOf = (id: number) => view.container.querySelector(`.vrow[data-key="${id}"]`)!;
    expect([...rowOf(297).querySelectorAll('.media')].map((m) => m.textContent)).toEqual(['foto297.jpg']);
    expect(rowOf(298).querySelector('.media')!.textContent).toBe('sin archivo');
    expect(rowOf(297).querySelector('.bubble.active')!.getAttribute('aria-current')).toBe('true');
    expect(view.container.querySelectorAll('.bubble.active').length).toBe(1);
    // Ana's bubbles are on the user's side, without a name; Beto's carry his.
    expect(rowOf(296).querySelector('.msg-row.own .sender')).toBeNull();
    expect(rowOf(295).querySelector('.msg-row:not(.own) .sender')!.textContent).toBe('Beto');
    // Only rows near the view are rendered.
    expect(view.rows().length).toBeLessThan(40);

    act(() => view.handle.current!.scrollToStart());
    expect(scroller.scrollTop).toBe(0);
    expect(view.container.querySelector('.vrow[data-row="0"] .day-row .day-chip')).toBeTruthy();
    expect(view.container.querySelector('.vrow[data-row="1"] .system-row .system-chip')!.textContent).toBe(
      'Ana creó el grupo',
    );
    expect(view.container.querySelector('.vrow[data-row="1"] .bubble')).toBeNull();
  });

  it('keeps the top message in place when the shown messages change, and scrolls by itself only for another chat', () => {
    const view = list();
    act(() => view.handle.current!.scrollToMessage(151));
    // Where a message's row is drawn relative to the top of the view.
    const screenTop = (id: number) => {
      const row = view.container.querySelector<HTMLElement>(`.vrow[data-key="${id}"]`);
      return row === null
        ? NaN
        : Number(/translateY\((-?[\d.]+)px\)/.exec(row.style.transform)![1]) - view.scroller.scrollTop;
    };
    // The message whose row covers the top of the view.
    const topMessage = () =>
      [...view.container.querySelectorAll<HTMLElement>('.vrow')]
        .map((row) => Number(row.dataset.key))
        .find((id) => id >= 0 && screenTop(id) <= 0 && screenTop(id) + 72 > 0)!;
    const first = topMessage();
    const before = screenTop(first);
    // The list of its sender keeps it where it was; the other sender's list puts its next message at the top.
    const own = first % 2 === 1 ? 'Beto' : 'Ana';
    view.update({ shown: filterChat(chat, { ...NO_FILTERS, senderFilter: own }, whole) });
    expect(screenTop(first)).toBe(before);
    view.update({ shown: whole });
    view.update({ shown: filterChat(chat, { ...NO_FILTERS, senderFilter: own === 'Ana' ? 'Beto' : 'Ana' }, whole) });
    expect(screenTop(first + 1)).toBe(0);
    // A list that ends before it: the end.
    view.update({ shown: filterChat(chat, { ...NO_FILTERS, dateTo: '2024-05-01' }, whole) });
    const inner = view.scroller.firstElementChild as HTMLElement;
    expect(view.scroller.scrollTop).toBe(parseFloat(inner.style.height) - VIEW);
    view.update({ shown: whole });
    act(() => view.handle.current!.scrollToStart());
    expect(view.scroller.scrollTop).toBe(0);
    view.update({ shown: whole, chatKey: 'chat-2' });
    expect(view.scroller.scrollTop).toBe(parseFloat(inner.style.height) - VIEW);
  });

  it('moves with the keys, also when the focus is nowhere after a clicked row left the page', () => {
    const view = list();
    const end = view.scroller.scrollTop;
    view.scroller.focus();
    const press = (key: string, target: EventTarget = view.scroller) => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      act(() => void target.dispatchEvent(event));
      return event.defaultPrevented;
    };
    expect(press('PageUp')).toBe(true);
    expect(view.scroller.scrollTop).toBe(end - VIEW);
    expect(press('ArrowDown')).toBe(true);
    expect(view.scroller.scrollTop).toBe(end - VIEW + 40);
    expect(press(' ')).toBe(true);
    expect(view.scroller.scrollTop).toBe(end);
    (document.activeElement as HTMLElement | null)?.blur();
    press('Home', document.body);
    expect(view.scroller.scrollTop).toBe(0);
    press('End', document.body);
    expect(view.scroller.scrollTop).toBe(end);
    // Keys typed into a field are the field's.
    const field = document.body.appendChild(document.createElement('input'));
    field.focus();
    expect(press('Home', field)).toBe(false);
    expect(view.scroller.scrollTop).toBe(end);
    field.remove();
  });

  it('draws a row again only when what it shows changed, not when rows just move', () => {
    const view = list();
    const photo = () => view.container.querySelector('.vrow[data-key="297"] .bubble');
    const drawn = photo();
    attachmentDraws.count = 0;
    view.scroller.focus();
    act(() => void view.scroller.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true })));
    expect(photo()).toBe(drawn);
    expect(attachmentDraws.count).toBe(0);
    view.update({ activeMessageId: 297 });
    expect(photo()!.classList.contains('active')).toBe(true);
    expect(attachmentDraws.count).toBe(1);
  });
});
