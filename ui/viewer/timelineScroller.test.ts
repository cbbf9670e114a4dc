import { describe, expect, it } from 'vitest';
import type { RowSource } from './rowHeights';
import { LINE_PX, MAX_CONTENT_PX, OVERSCAN, TimelineScroller } from './timelineScroller';

const ROW = 72;
const VIEW = 800;

/** `count` rows of 72 px, keyed by index; every 100th is a 48 px day divider. */
function rowsOf(count: number): RowSource {
  const estimate = (i: number) => (i % 100 === 0 ? 48 : ROW);
  return {
    count,
    estimate,
    keyId: (i) => i,
    rowOfKey: (key) => (key < count ? key : -1),
    rowNearId: (id) => Math.min(id, count - 1),
    estimateBlocks(shift) {
      const sums = new Float64Array((count >> shift) + 2);
      let sum = 0;
      for (let i = 0; i < count; i++) {
        sum += estimate(i);
        if (((i + 1) & ((1 << shift) - 1)) === 0) sums[(i + 1) >> shift] = sum;
      }
      return sums;
    },
  };
}

/** A scroller over `count` rows whose second passes run when `flush` is called. */
function scrollerOf(count: number) {
  const frames: (() => void)[] = [];
  const scroller = new TimelineScroller(MAX_CONTENT_PX, (run) => void frames.push(run));
  scroller.setRows(rowsOf(count), new Map());
  scroller.setViewport(VIEW);
  return { scroller, flush: () => frames.splice(0).forEach((run) => run()) };
}

const totalOf = (count: number) => count * ROW - Math.ceil(count / 100) * (ROW - 48);

describe('TimelineScroller', () => {
  it.each([0, 1, 10_000, 500_000, 1_000_000])('maps the scroll bar onto all of %i rows', (count) => {
    const { scroller } = scrollerOf(count);
    const total = totalOf(count);
    expect(scroller.total).toBe(total);
    expect(scroller.contentHeight).toBe(Math.min(total, MAX_CONTENT_PX));
    expect(scroller.scaled).toBe(total > MAX_CONTENT_PX);
    if (count === 0) {
      expect(scroller.rowsToRender()).toEqual([]);
      scroller.scrollToRow(0, 'end');
      expect(scroller.offset).toBe(0);
      return;
    }
    const maxTop = Math.max(0, scroller.contentHeight - VIEW);
    const maxOffset = Math.max(0, total - VIEW);

    // The bottom of the bar is the end of the chat, the top its start, the middle its middle.
    scroller.scrolled(maxTop);
    expect(scroller.offset).toBeCloseTo(maxOffset, 6);
    const end = scroller.rowsToRender();
    expect(end[end.length - 1].index).toBe(count - 1);
    const lastTop = end[end.length - 1].top;
    expect(lastTop + ((count - 1) % 100 === 0 ? 48 : ROW)).toBeCloseTo(scroller.contentHeight, 6);
    scroller.scrolled(0);
    expect([scroller.offset, scroller.topRow, scroller.rowsToRender()[0]]).toEqual([0, 0, { index: 0, top: 0 }]);
    scroller.scrolled(maxTop / 2);
    if (count > 1) expect(Math.abs(scroller.offset - maxOffset / 2)).toBeLessThan(1);

    // Rendered rows cover the viewport plus the overscan, and lie inside the content.
    const placed = scroller.rowsToRender();
    expect(placed.length).toBeLessThanOrEqual(Math.ceil(VIEW / 48) + 1 + 2 * OVERSCAN);
    for (const { top } of placed) expect(top).toBeGreaterThanOrEqual(-OVERSCAN * ROW);

    // Small moves (wheel, arrows, pages) go by true pixels at any scale; a large move of the thumb is proportional.
    const before = scroller.offset;
    const beforeTop = scroller.elementTop;
    scroller.scrollBy(LINE_PX);
    if (count > 20) {
      expect(scroller.offset - before).toBeCloseTo(LINE_PX, 6);
      expect(scroller.elementTop - beforeTop).toBeCloseTo(
        (LINE_PX * scroller.contentHeight) / Math.max(total, scroller.contentHeight),
        0,
      );
      scroller.scrollBy(-VIEW);
      expect(scroller.offset - before).toBeCloseTo(LINE_PX - VIEW, 6);
      scroller.scrolled(maxTop / 4);
      expect(Math.abs(scroller.offset - maxOffset / 4)).toBeLessThan(1);
    }
    scroller.scrollBy(-Infinity);
    expect([scroller.offset, scroller.elementTop]).toEqual([0, 0]);
    scroller.scrollBy(Infinity);
    expect(scroller.offset).toBe(maxOffset);
  });

  it('lands each command exactly, again once the rows it brought into view are measured', () => {
    const { scroller, flush } = scrollerOf(10_000);
    scroller.scrollToRow(5_000, 'center');
    // The rows around the target turn out taller than estimated.
    scroller.measure(scroller.rowsToRender().map(({ index }) => [index, 150]));
    flush();
    const box = scroller.rowBox(5_000);
    expect(box.top + box.height / 2).toBeCloseTo(VIEW / 2, 6);
    scroller.scrollToRow(0, 'start');
    flush();
    expect(scroller.offset).toBe(0);
    scroller.scrollToRow(9_999, 'end');
    scroller.measure([[9_999, 300]]);
    expect(scroller.offset).toBe(scroller.total - VIEW);
    // A later command wins over an earlier one's second pass.
    scroller.scrollToRow(9_999, 'end');
    scroller.scrollToRow(10, 'start');
    flush();
    expect(scroller.topRow).toBe(10);
  });

  it('keeps what is on screen in place when a row above it is measured, and follows the user once they scroll', () => {
    const { scroller } = scrollerOf(10_000);
    scroller.scrolled(72_000);
    const top = scroller.topRow;
    const seen = scroller.rowBox(top).top;
    scroller.measure([[10, 500]]);
    expect(scroller.rowBox(top).top).toBe(seen);
    expect(scroller.elementTop).toBe(scroller.offset);
    // Its own write of the scroll offset is not a move of the user's.
    // At the end, rows settling in view and a resized window keep the end in view.
    scroller.scrolled(scroller.contentHeight - VIEW);
    scroller.setViewport(VIEW - 100);
    expect(scroller.offset).toBe(scroller.total - VIEW + 100);
    scroller.setViewport(VIEW);
    scroller.scrolled(scroller.contentHeight - VIEW);
    scroller.measure(
      scroller
        .rowsToRender()
        .slice(-5)
        .map(({ index }) => [index, 120]),
    );
    expect(scroller.offset).toBe(scroller.total - VIEW);
    const moves = scroller.moves;
    expect(scroller.scrolled(scroller.elementTop)).toBe(false);
    expect(scroller.scrolled(scroller.elementTop + 100)).toBe(true);
    expect(scroller.moves).toBe(moves + 1);
  });

  // A shown list of messages `ids` (72 px each, no dividers), as the filters make them.
  const listOf = (ids: number[]): RowSource => ({
    count: ids.length,
    estimate: () => ROW,
    keyId: (i) => ids[i],
    rowOfKey: (key) => ids.indexOf(key),
    rowNearId: (id) => {
      const at = ids.findIndex((x) => x >= id);
      return at < 0 ? ids.length - 1 : at;
    },
    estimateBlocks(shift) {
      const sums = new Float64Array((ids.length >> shift) + 2);
      for (let b = 1; b < sums.length; b++) sums[b] = Math.min(b << shift, ids.length) * ROW;
      return sums;
    },
  });
  const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

  it.each([
    {
      name: 'the top message still shown keeps its place',
      next: range(0, 1000).filter((id) => id % 2 === 0),
      top: 500,
      screenTop: -30,
    },
    {
      name: 'a hidden top message gives the top to the next one shown',
      next: range(0, 1000).filter((id) => id % 2 === 1),
      top: 501,
      screenTop: 0,
    },
    { name: 'a wider list keeps the top message too', next: range(0, 2000), top: 500, screenTop: -30 },
    { name: 'nothing shown after it: the end', next: range(0, 300), top: 299, screenTop: VIEW - ROW },
  ])('keeps the reader’s place when the shown list changes: $name', ({ next, top, screenTop }) => {
    const scroller = new TimelineScroller(MAX_CONTENT_PX, () => {});
    scroller.setRows(listOf(range(0, 1000).filter((id) => id % 2 === 0 || id === 500)), new Map());
    scroller.setViewport(VIEW);
    // Message 500 is row 250 here; the view's top 30 px into it.
    scroller.scrolled(250 * ROW + 30);
    scroller.setRows(listOf(next), new Map());
    const row = next.indexOf(top);
    expect(scroller.rowBox(row).top).toBe(screenTop);
  });

  it('reduces the offset to the new content, and reuses measured heights by key', () => {
    const memory = new Map<number, number>();
    const scroller = new TimelineScroller(MAX_CONTENT_PX, () => {});
    scroller.setRows(rowsOf(10_000), memory);
    scroller.setViewport(VIEW);
    scroller.measure([[5, 200]]);
    scroller.scrolled(500_000);
    scroller.setRows(rowsOf(1_000), memory);
    expect(scroller.offset).toBe(scroller.total - VIEW);
    expect(scroller.total).toBe(totalOf(1_000) + 200 - ROW);
  });
});
