// The scrolling timeline of a chat: renders only the rows near the visible band, remembers measured heights
// per row key, answers the keyboard, and offers the chat view its scroll commands.
import { Component, type Ref } from 'preact';
import { useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { HighlightRun, RenderedSegment } from '../engine';
import type { Message } from '../engine/types';
import type { MediaRef } from '../import/archiveReader';
import type { MediaMap } from '../import/chatLibrary';
import { DayDivider } from './DayDivider';
import { FloatingDay } from './FloatingDay';
import { positionForDay } from './jumpToDate';
import { MessageBubble } from './MessageBubble';
import { RenderedTexts } from './renderedTexts';
import type { HeightMemory } from './rowHeights';
import type { ShownList } from './shownList';
import { SystemNotice } from './SystemNotice';
import { LINE_PX, OVERSCAN } from './timelineScroller';
import { TimelineRows, type DayKeyIds, type RowColumns, type TimelineRow } from './timelineRows';
import { useTimelineScroller } from './useTimelineScroller';

export { OVERSCAN };

/** What the chat view can ask of a live list. */
export interface MessageListHandle {
  /** Centres the row of the message at `position` in the shown list; a position outside it does nothing. */
  scrollToMessage(position: number): void;
  /** Puts the divider of the day of the message at `position` at the top. */
  scrollToDayOf(position: number): void;
  /** The position of the first shown message of `day` ("yyyy-mm-dd") or of the next day shown, else of the last. */
  positionOfDay(day: string): number;
  /** The first row (a day divider) at the top. */
  scrollToStart(): void;
  /** The bottom of the last row at the bottom. */
  scrollToEnd(): void;
}

export interface MessageListProps {
  /** The messages to show, with their ids (the chat view's filtered list). */
  shown: ShownList;
  /** The chat's times and types by message id. */
  columns: RowColumns;
  mediaMap: MediaMap;
  meSender: string;
  normQuery: string;
  activeMessageId: number;
  chatKey: string;
  onOpenImage: (url: string, name: string) => void;
  listRef?: Ref<MessageListHandle>;
}

// Keys the timeline answers, wherever the focus is inside it (or nowhere, after a clicked row left the page).
function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

interface RowContentProps {
  row: TimelineRow;
  media: MediaRef | undefined;
  own: boolean;
  normQuery: string;
  active: boolean;
  onOpenImage: (url: string, name: string) => void;
  segments: readonly RenderedSegment[] | undefined;
  /** The system notice's text runs, or the sender's, while there is a query. */
  runs: readonly HighlightRun[] | undefined;
}

// A row's content draws again only when what it shows changed: a redraw that only moves rows (measured heights,
// the scroll offset) leaves every bubble alone.
class RowContent extends Component<RowContentProps> {
  shouldComponentUpdate(next: RowContentProps): boolean {
    const now = this.props;
    return (
      (next.row.kind === 'msg' && now.row.kind === 'msg'
        ? next.row.msg !== now.row.msg
        : next.row.key !== now.row.key) ||
      next.media !== now.media ||
      next.own !== now.own ||
      next.normQuery !== now.normQuery ||
      next.active !== now.active ||
      next.onOpenImage !== now.onOpenImage ||
      next.segments !== now.segments ||
      next.runs !== now.runs
    );
  }

  render({ row, media, own, normQuery, active, onOpenImage, segments, runs }: RowContentProps) {
    if (row.kind === 'day') return <DayDivider date={row.date} />;
    if (row.msg.type === 'system') return <SystemNotice msg={row.msg} normQuery={normQuery} runs={runs} />;
    return (
      <MessageBubble
        msg={row.msg}
        media={media}
        own={own}
        normQuery={normQuery}
        active={active}
        onOpenImage={onOpenImage}
        segments={segments}
        senderRuns={runs}
      />
    );
  }
}

export function MessageList(props: MessageListProps) {
  const { shown, columns, mediaMap, meSender, normQuery, activeMessageId, chatKey, onOpenImage } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const [dayKeyIds] = useState<DayKeyIds>(() => new Map());
  const [memory] = useState<HeightMemory>(() => new Map());
  const rows = useMemo(() => new TimelineRows(shown, columns, dayKeyIds), [shown, columns, dayKeyIds]);
  const { scroller, measureRef } = useTimelineScroller(scrollRef, rows, memory);
  const [texts] = useState(() => new RenderedTexts());

  const commands: MessageListHandle = {
    scrollToMessage(position) {
      if (position >= 0 && position < shown.ids.length) scroller.scrollToRow(rows.rowOf(position), 'center');
    },
    scrollToDayOf(position) {
      if (position >= 0 && position < shown.ids.length)
        scroller.scrollToRow(rows.dayRow(rows.dayAt(position)), 'start');
    },
    positionOfDay(day) {
      return positionForDay(rows, day);
    },
    scrollToStart() {
      scroller.scrollToRow(0, 'start');
    },
    scrollToEnd() {
      scroller.scrollToRow(scroller.count - 1, 'end');
    },
  };
  useImperativeHandle(props.listRef ?? null, () => commands, [rows]);

  // A new list, or another chat in the same list, starts at the end; a new message list keeps the offset.
  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (element !== null) scroller.setViewport(element.clientHeight);
    scroller.scrollToRow(scroller.count - 1, 'end', false);
  }, [chatKey]);

  const live = useRef(commands);
  live.current = commands;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const element = scrollRef.current;
      if (element === null || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      const focus = document.activeElement;
      // The timeline, nothing focused (a clicked row left the page), or a jump button just pressed.
      const inside =
        focus === null || focus === document.body || element.contains(focus) || focus.closest('.jump-btns') !== null;
      if (!inside || isTextEntry(event.target)) return;
      const page = Math.max(scroller.viewportHeight, LINE_PX);
      switch (event.key) {
        case 'Home':
          live.current.scrollToStart();
          break;
        case 'End':
          live.current.scrollToEnd();
          break;
        case 'PageUp':
          scroller.scrollBy(-page);
          break;
        case 'PageDown':
          scroller.scrollBy(page);
          break;
        case ' ':
          // Space pages as the browser's own would, but by true pixels; on a control it is the control's.
          if (event.target !== element && event.target !== document.body) return;
          scroller.scrollBy(event.shiftKey ? -page : page);
          break;
        case 'ArrowUp':
          scroller.scrollBy(-LINE_PX);
          break;
        case 'ArrowDown':
          scroller.scrollBy(LINE_PX);
          break;
        default:
          return;
      }
      event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [scroller]);

  const placed = scroller.rowsToRender();
  const onScreen: Message[] = [];
  for (const { index } of placed) {
    const position = rows.messageAt(index);
    if (position >= 0) onScreen.push(shown.messages[position]);
  }
  texts.prepare(onScreen, normQuery, meSender);

  return (
    <>
      <div class="chat-scroll" ref={scrollRef} tabIndex={0} role="region" aria-label="Mensajes">
        <div
          class="chat-inner"
          style={{ height: `${scroller.contentHeight}px`, overflowY: scroller.scaled ? 'clip' : undefined }}
        >
          {placed.map(({ index, top }) => {
            const row = rows.row(index);
            return (
              <div
                key={row.key}
                class="vrow"
                data-row={index}
                data-key={rows.keyId(index)}
                ref={measureRef}
                style={{ transform: `translateY(${top}px)` }}
              >
                <RowContent
                  row={row}
                  media={
                    row.kind === 'msg' && row.msg.attachmentFileName !== undefined
                      ? mediaMap.get(row.msg.attachmentFileName)
                      : undefined
                  }
                  own={row.kind === 'msg' && meSender !== '' && row.msg.sender === meSender}
                  normQuery={normQuery}
                  active={row.kind === 'msg' && row.msg.id === activeMessageId}
                  onOpenImage={onOpenImage}
                  segments={row.kind === 'msg' ? texts.textOf(row.msg) : undefined}
                  runs={
                    row.kind !== 'msg' || normQuery === ''
                      ? undefined
                      : texts.marksOf(row.msg.type === 'system' ? row.msg.text : row.msg.sender)
                  }
                />
              </div>
            );
          })}
        </div>
      </div>
      <FloatingDay scroller={scroller} rows={rows} />
    </>
  );
}
