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
import { TimelineRows, type DayKeyIds } from './timelineRows';
import { useVirtualizer } from './useVirtualizer';

/** Rows rendered beyond each edge of the visible band. */
export const OVERSCAN = 10;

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
}

type Align = 'start' | 'center' | 'end';

export function MessageList(props: MessageListProps) {
  const { messages, mediaMap, meSender, normQuery, activeMessageId, chatKey, onOpenImage } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const [dayKeyIds] = useState<DayKeyIds>(() => new Map());
  const rows = useMemo(() => new TimelineRows(messages, dayKeyIds), [messages, dayKeyIds]);
  // Stable per row model: the virtualizer rebuilds its offsets whenever these functions change.
  const rowOptions = useMemo(
    () => ({
      count: rows.count,
      estimateSize: (index: number) => rows.estimate(index),
      getItemKey: (index: number) => rows.keyId(index),
    }),
    [rows],
  );
  const virtualizer = useVirtualizer<HTMLDivElement>({
    ...rowOptions,
    getScrollElement: () => scrollRef.current,
    overscan: OVERSCAN,
  });
  const [texts] = useState(() => new RenderedTexts());

  // The second pass of a scroll reads the list as it is on the next frame, not as it was when asked.
  const live = useRef({ rows, alive: true });
  live.current.rows = rows;
  useEffect(() => {
    const state = live.current;
    state.alive = true;
    return () => {
      state.alive = false;
    };
  }, []);

  const scrollRow = (index: number, align: Align) => {
    virtualizer.scrollToIndex(index, { align });
    requestAnimationFrame(() => {
      const state = live.current;
      if (!state.alive || state.rows.count === 0) return;
      virtualizer.scrollToIndex(Math.min(index, state.rows.count - 1), { align });
    });
  };

  useImperativeHandle(
    props.listRef ?? null,
    () => ({
      scrollToMessage(position: number) {
        if (!(position >= 0 && position < rows.msgRow.length)) return;
        scrollRow(rows.msgRow[position], 'center');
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
    const position = rows.messageAt(item.index);
    if (position >= 0) onScreen.push(messages[position]);
  }
  texts.prepare(onScreen, normQuery, meSender);

  return (
    <div class="chat-scroll" ref={scrollRef}>
      <div class="chat-inner" style={{ height: `${virtualizer.getTotalSize()}px` }}>
        {items.map((item) => {
          const row = rows.row(item.index);
          return (
            <div
              key={row.key}
              class="vrow"
              data-index={item.index}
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
