// Preact adapter for `TimelineScroller`: feeds it the element's size, scroll offset and rendered row heights,
// keeps the element's scroll offset in step with it, and redraws the view when it reports a change.
import type { RefObject } from 'preact';
import { useLayoutEffect, useMemo, useReducer, useRef, useState } from 'preact/hooks';
import type { HeightMemory, RowSource } from './rowHeights';
import { TimelineScroller } from './timelineScroller';

/** What the hook gives the view: the scroller and the ref that has a rendered row measured. */
export interface TimelineScrolling {
  readonly scroller: TimelineScroller;
  /** Put on every rendered row, with `data-row` (its index) and `data-key` (its key id). */
  readonly measureRef: (element: Element | null) => void;
}

const WHEEL_LINE_PX = 40;

export function useTimelineScroller(
  scrollRef: RefObject<HTMLElement>,
  rows: RowSource,
  memory: HeightMemory,
): TimelineScrolling {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [scroller] = useState(() => new TimelineScroller());
  // Before drawing, so this draw already places the new rows.
  useMemo(() => scroller.setRows(rows, memory), [rows, memory]);
  const live = useRef(rows);
  live.current = rows;

  const [observer] = useState(() =>
    typeof ResizeObserver === 'undefined'
      ? null
      : new ResizeObserver((entries) => {
          const measured: [number, number][] = [];
          for (const entry of entries) {
            const element = entry.target as HTMLElement;
            if (element === scrollRef.current) {
              scroller.setViewport(element.clientHeight);
              continue;
            }
            if (!element.isConnected) {
              observer?.unobserve(element);
              continue;
            }
            const row = Number(element.dataset.row);
            // The element may still show a row of the previous model: heights go by key.
            if (scroller.count <= row || Number(element.dataset.key) !== live.current.keyId(row)) continue;
            const size = entry.borderBoxSize?.[0]?.blockSize ?? element.getBoundingClientRect().height;
            measured.push([row, Math.round(size)]);
          }
          if (measured.length > 0) scroller.measure(measured);
        }),
  );
  const [measureRef] = useState(() => (element: Element | null) => {
    if (element !== null) observer?.observe(element);
  });

  // Before the view's own layout effects (its first scroll to the end), so the change they make redraws it.
  useLayoutEffect(() => {
    const element = scrollRef.current!;
    const unsubscribe = scroller.subscribe(() => redraw(undefined));
    scroller.setViewport(element.clientHeight);
    observer?.observe(element);
    const onScroll = () => scroller.scrolled(element.scrollTop);
    // Beyond the content limit a scroll offset stands for more than a pixel of rows: the wheel moves the rows
    // by its own pixels instead.
    const onWheel = (event: WheelEvent) => {
      if (!scroller.scaled || event.ctrlKey || event.deltaY === 0) return;
      event.preventDefault();
      const unit = event.deltaMode === 1 ? WHEEL_LINE_PX : event.deltaMode === 2 ? scroller.viewportHeight : 1;
      scroller.scrollBy(event.deltaY * unit);
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      unsubscribe();
      observer?.disconnect();
      element.removeEventListener('scroll', onScroll);
      element.removeEventListener('wheel', onWheel);
    };
  }, [scroller]);

  // After every draw the content has its new height, so the element can take the offset asked for. Written
  // instantly: a smooth scroll would stop where the target was before the rows on its way were measured.
  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (element === null) return;
    const wanted = scroller.elementTop;
    if (Math.abs(element.scrollTop - wanted) >= 0.5) {
      if (typeof element.scrollTo === 'function') element.scrollTo({ top: wanted, behavior: 'instant' });
      else element.scrollTop = wanted;
      scroller.placed(element.scrollTop);
    }
  });

  return { scroller, measureRef };
}
