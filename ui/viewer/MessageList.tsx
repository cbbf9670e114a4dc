// The scrolling timeline of a chat: renders only the rows near the visible band, remembers measured heights
// per row key, and offers the chat view three scroll commands.
import type { Ref } from 'preact';
import { useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Message } from '../engine/types';
import type { MediaMap } from '../import/chatLibrary';
import { DayDivider } from './DayDivider';
import { MessageBubble } from './MessageBubble';
import { RenderedTexts } from './renderedTexts';
import { SystemNotice } from './SystemNotice';
import { TimelineRows, type DayKeyIds, type RowColumns } from './timelineRows';
import { useVirtualizer } from './useVirtualizer';

/** Rows rendered beyond each edge of the visible band. */
export const OVERSCAN = 10;

/** Rows in one page of scrolling: a few million pixels at most, and few enough that re-laying a page is cheap. */
export const PAGE_ROWS = 10_000;
// How close to a page's edge the view may come before the page moves by half.
const EDGE_ROWS = 500;

/** The first row of the page that shows `row` (centred, except near the list's ends). */
export function pageStartFor(row: number, count: number): number {
  return clampPage(row - PAGE_ROWS / 2, count);
}

function clampPage(start: number, count: number): number {
  return Math.max(0, Math.min(start, count - PAGE_ROWS));
}

/** What the chat view can ask of a live list. */
export interface MessageListHandle {
  /** Centres the row of the message at `position` in `messages`; a position outside the list does nothing. */
  scrollToMessage(position: number): void;
  /** The first row (a day divider) at the top. */
  scrollToStart(): void;
  /** The bottom of the last row at the bottom. */
  scrollToEnd(): void;
}

export interface MessageListProps {
  messages: readonly Message[];
  mediaMap: MediaMap;
  meSender: string;
  normQuery: string;
  activeMessageId: number;
  chatKey: string;
  onOpenImage: (url: string, name: string) => void;
  listRef?: Ref<MessageListHandle>;
  /** The chat's numbers by message id, when its parse offers them: the rows are built without reading messages. */
  columns?: RowColumns;
}

type Align = 'start' | 'center' | 'end';

export function MessageList(props: MessageListProps) {
  const { messages, mediaMap, meSender, normQuery, activeMessageId, chatKey, onOpenImage } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const [dayKeyIds] = useState<DayKeyIds>(() => new Map());
  const rows = useMemo(() => new TimelineRows(messages, dayKeyIds, props.columns), [messages, dayKeyIds, props.columns]);
  // Browsers cap an element's height (about 33.5 million pixels), which a chat of a million rows passes; so
  // the list scrolls through a page of rows at a time and moves the page when the view nears its edges.
  const [wantedPage, setPage] = useState(() => pageStartFor(rows.count - 1, rows.count));
  const page = clampPage(wantedPage, rows.count);
  const pageEnd = Math.min(rows.count, page + PAGE_ROWS);
  // Stable per row model and page: the virtualizer rebuilds its offsets whenever these functions change.
  const rowOptions = useMemo(
    () => ({
      count: pageEnd - page,
      estimateSize: (index: number) => rows.estimate(page + index),
      getItemKey: (index: number) => rows.keyId(page + index),
    }),
    [rows, page, pageEnd],
  );
  const virtualizer = useVirtualizer<HTMLDivElement>({
    ...rowOptions,
    getScrollElement: () => scrollRef.current,
    overscan: OVERSCAN,
  });
  const [texts] = useState(() => new RenderedTexts());

  // Deferred work reads the list as it is when it runs, not as it was when asked.
  const live = useRef({ rows, page, alive: true, commands: 0, settling: false });
  live.current.rows = rows;
  live.current.page = page;
  useEffect(() => {
    const state = live.current;
    state.alive = true;
    return () => {
      state.alive = false;
    };
  }, []);
  // What to do once the page asked for is on screen: a scroll command, or putting back the row that was on top.
  // Kept until a commit shows that page: the one that asked for it may come before the page's own.
  const afterPage = useRef<({ row: number; align: Align } | { row: number; offset: number }) & { page: number } | null>(
    null,
  );

  const scrollInPage = (row: number, align: Align) => {
    const command = ++live.current.commands;
    virtualizer.scrollToIndex(row - live.current.page, { align });
    requestAnimationFrame(() => {
      const state = live.current;
      // A later command supersedes this one's second pass (an intent's scroll after the scroll to the end).
      if (!state.alive || state.rows.count === 0 || state.commands !== command) return;
      const last = Math.min(row, state.rows.count - 1);
      const local = Math.min(Math.max(last - state.page, 0), Math.min(PAGE_ROWS, state.rows.count - state.page) - 1);
      virtualizer.scrollToIndex(local, { align });
    });
  };

  const scrollRow = (row: number, align: Align) => {
    const { page: now, rows: current } = live.current;
    if (row >= now && row < now + PAGE_ROWS) {
      scrollInPage(row, align);
      return;
    }
    const target = pageStartFor(row, current.count);
    afterPage.current = { row, align, page: target };
    setPage(target);
  };

  useLayoutEffect(() => {
    const pending = afterPage.current;
    if (pending === null) {
      // Scrolled near an edge of a page that is not the whole list: move the page by half, keeping the top row
      // in place. Only while scrolling: before the first scroll the view sits at an offset nobody asked for.
      const range = virtualizer.range;
      if (!virtualizer.isScrolling || live.current.settling || range === null || virtualizer.scrollOffset === null) {
        return;
      }
      const size = pageEnd - page;
      const next =
        range.startIndex < EDGE_ROWS && page > 0
          ? page - PAGE_ROWS / 2
          : range.endIndex >= size - EDGE_ROWS && pageEnd < rows.count
            ? page + PAGE_ROWS / 2
            : page;
      if (next === page) return;
      const top = virtualizer.measurementsCache[range.startIndex];
      const target = clampPage(next, rows.count);
      afterPage.current = { row: page + range.startIndex, offset: top.start - virtualizer.scrollOffset, page: target };
      setPage(target);
      return;
    }
    if (pending.page !== page && pending.page === clampPage(wantedPage, rows.count)) return;
    afterPage.current = null;
    if (pending.row < page || pending.row >= pageEnd) return;
    if ('align' in pending) {
      scrollInPage(pending.row, pending.align);
      return;
    }
    virtualizer.scrollToOffset(virtualizer.measurementsCache[pending.row - page].start - pending.offset);
    // The view's range still describes the old offset until the scroll is seen: no edge is judged before.
    live.current.settling = true;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        live.current.settling = false;
      }),
    );
  });

  useImperativeHandle(
    props.listRef ?? null,
    () => ({
      scrollToMessage(position: number) {
        if (!(position >= 0 && position < messages.length)) return;
        scrollRow(rows.rowOf(position), 'center');
      },
      scrollToStart() {
        if (rows.count > 0) scrollRow(0, 'start');
      },
      scrollToEnd() {
        if (rows.count > 0) scrollRow(rows.count - 1, 'end');
      },
    }),
    [rows, virtualizer],
  );

  // A new list, or another chat in the same list, starts at the end; a new message list keeps the offset.
  useLayoutEffect(() => {
    const count = live.current.rows.count;
    if (count > 0) scrollRow(count - 1, 'end');
  }, [chatKey]);

  const items = virtualizer.getVirtualItems();
  const onScreen: Message[] = [];
  for (const item of items) {
    const position = rows.messageAt(page + item.index);
    if (position >= 0) onScreen.push(messages[position]);
  }
  texts.prepare(onScreen, normQuery, meSender);

  return (
    <div class="chat-scroll" ref={scrollRef}>
      <div class="chat-inner" style={{ height: `${virtualizer.getTotalSize()}px` }}>
        {items.map((item) => {
          const row = rows.row(page + item.index);
          return (
            <div
              key={row.key}
              class="vrow"
              data-index={item.index}
              data-row={page + item.index}
              ref={virtualizer.measureElement}
              style={{ transform: `translateY(${item.start}px)` }}
            >
              {row.kind === 'day' ? (
                <DayDivider date={row.date} />
              ) : row.msg.type === 'system' ? (
                <SystemNotice msg={row.msg} normQuery={normQuery} runs={texts.marksOf(row.msg.text)} />
              ) : (
                <MessageBubble
                  msg={row.msg}
                  url={row.msg.attachmentFileName === undefined ? undefined : mediaMap.get(row.msg.attachmentFileName)}
                  own={meSender !== '' && row.msg.sender === meSender}
                  normQuery={normQuery}
                  active={row.msg.id === activeMessageId}
                  onOpenImage={onOpenImage}
                  segments={texts.textOf(row.msg)}
                  senderRuns={normQuery === '' ? undefined : texts.marksOf(row.msg.sender)}
                />
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
