// Where the timeline's viewport stands among its rows, and how that maps to the scrolling element: the
// element's scroll bar always spans the whole chat. A plain state holder; `useTimelineScroller` adapts it.
//
// Two offsets are kept. `position` is the viewport's top in row pixels (row 0 starts at 0, the rows end at
// `total`); `elementTop` is the element's own scroll offset. Up to `maxContent` pixels they are the same.
// Beyond it (browsers cap an element's height near 33.5 million pixels, which a chat of about 400,000 rows
// passes) the content is `maxContent` tall and the scroll offset stands for the position scaled by a factor,
// so the thumb is proportional and its ends are the chat's ends; moves by wheel and keys go by true pixels.
import { RowHeights, type HeightMemory, type RowSource } from './rowHeights';

/** Tallest content the element is given, safely below the browsers' limit. */
export const MAX_CONTENT_PX = 30_000_000;
/** Rows rendered beyond each edge of the visible band. */
export const OVERSCAN = 10;
/** One arrow key's move, in pixels. */
export const LINE_PX = 40;

export type Align = 'start' | 'center' | 'end';

/** A row to render and its top in the content's coordinates. */
export interface PlacedRow {
  readonly index: number;
  readonly top: number;
}

const NO_ROWS: RowSource = {
  count: 0,
  estimate: () => 0,
  keyId: () => 0,
  estimateBlocks: () => new Float64Array(2),
  rowOfKey: () => -1,
  rowNearId: () => 0,
};

export class TimelineScroller {
  private rows: RowSource = NO_ROWS;
  private heights = new RowHeights(NO_ROWS, new Map());
  private viewport = 0;
  private position = 0;
  private top = 0;
  // The last scroll command, re-applied whenever heights change until the user scrolls: a target keeps its
  // place while the rows around it are measured (images loading, text wrapping).
  private target: { readonly row: number; readonly align: Align } | null = null;
  private commands = 0;
  private moveCount = 0;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly maxContent = MAX_CONTENT_PX,
    private readonly nextFrame: (run: () => void) => void = (run) => void requestAnimationFrame(run),
  ) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * A new row model (another shown list). The message at the top of the view keeps its place when it is
   * still shown, else the nearest shown message after it takes the top; a pending target is dropped.
   * Measured heights in `memory` are reused by key. Tells no listener: called while drawing.
   */
  setRows(rows: RowSource, memory: HeightMemory): void {
    const anchor = this.topMessage();
    this.rows = rows;
    this.heights = new RowHeights(rows, memory);
    this.target = null;
    this.commands++;
    if (anchor !== null && rows.count > 0) {
      const kept = rows.rowOfKey(anchor.id);
      this.position =
        kept >= 0 ? this.heights.start(kept) + anchor.within : this.heights.start(rows.rowNearId(anchor.id));
    }
    this.position = this.clamp(this.position);
    this.top = this.elementTopFor(this.position);
  }

  // The first message at or below the top of the view, and how far the view's top is below its top (negative
  // when the message starts lower, under a day divider).
  private topMessage(): { id: number; within: number } | null {
    const { heights, rows } = this;
    if (heights.count === 0) return null;
    for (let row = heights.rowAt(this.position); row < heights.count; row++) {
      const id = rows.keyId(row);
      if (id >= 0) return { id, within: this.position - heights.start(row) };
    }
    return null;
  }

  /** Number of rows. */
  get count(): number {
    return this.heights.count;
  }
  /** Height of all rows in pixels. */
  get total(): number {
    return this.heights.total;
  }
  /** The viewport's top among the rows, in pixels. */
  get offset(): number {
    return this.position;
  }
  /** The height the scrolling content is given. */
  get contentHeight(): number {
    return Math.min(this.heights.total, this.maxContent);
  }
  /** Whether the content is shorter than the rows and offsets are scaled. */
  get scaled(): boolean {
    return this.heights.total > this.maxContent;
  }
  /** The scroll offset the element should have. */
  get elementTop(): number {
    return this.top;
  }
  /** Grows with every move the user made or asked for: the floating day shows while it changes. */
  get moves(): number {
    return this.moveCount;
  }
  /** The row at the top of the viewport. */
  get topRow(): number {
    return this.heights.rowAt(this.position);
  }
  /** Height of the viewport in pixels. */
  get viewportHeight(): number {
    return this.viewport;
  }

  setViewport(height: number): void {
    if (height === this.viewport) return;
    const atEnd = this.viewport > 0 && this.position >= this.maxPosition() - 0.5;
    this.viewport = height;
    if (atEnd && this.target === null) this.position = this.maxPosition();
    this.settle();
  }

  /** The element reports its scroll offset. A change the scroller did not ask for is the user's. */
  scrolled(elementTop: number): boolean {
    if (Math.abs(elementTop - this.top) < 0.5) return false;
    this.top = elementTop;
    this.position = this.clamp(elementTop * this.factor());
    this.userMove();
    return true;
  }

  /**
   * The element's offset after the scroller set it, where the element rounded or limited it. Unscaled, the
   * position follows; scaled, only where the rows are drawn does.
   */
  placed(elementTop: number): void {
    if (Math.abs(elementTop - this.top) < 0.5) return;
    this.top = elementTop;
    if (!this.scaled) this.position = this.clamp(elementTop);
    this.notify();
  }

  /** Moves by `pixels` of rows (wheel, arrows, pages), whatever the scale. */
  scrollBy(pixels: number): void {
    this.position = this.clamp(this.position + pixels);
    this.top = this.elementTopFor(this.position);
    this.userMove();
  }

  /**
   * Places row `row` by `align`, at once and again on the next frame, from the heights then known; the
   * target then holds while heights change, until the user scrolls or another command comes. `moved` counts
   * it as a move of the user's (not the list's own scroll to the end).
   */
  scrollToRow(row: number, align: Align, moved = true): void {
    if (this.count === 0) return;
    const command = ++this.commands;
    this.target = { row: Math.min(row, this.count - 1), align };
    if (moved) this.moveCount++;
    this.settle();
    this.nextFrame(() => {
      if (command !== this.commands || this.count === 0) return;
      this.target = { row: Math.min(row, this.count - 1), align };
      this.settle();
    });
  }

  /** Records rendered heights `[row, height]`; rows above the viewport move it so what is seen stays. */
  measure(entries: readonly (readonly [row: number, height: number])[]): void {
    // A view at the end stays at the end while the rows in it settle (images, wrapping).
    const atEnd = this.target === null && this.count > 0 && this.position >= this.maxPosition() - 0.5;
    let changed = false;
    for (const [row, height] of entries) {
      if (row >= this.count) continue;
      const change = this.heights.measure(row, height);
      if (change === 0) continue;
      changed = true;
      // A row's own height does not move its start.
      if (this.target === null && this.heights.start(row) < this.position) this.position += change;
    }
    if (!changed) return;
    if (atEnd) this.position = this.maxPosition();
    this.settle();
  }

  /** The rows in and near the viewport, with their tops in content coordinates. */
  rowsToRender(): PlacedRow[] {
    const { heights, position, viewport } = this;
    const count = heights.count;
    if (count === 0) return [];
    const firstSeen = heights.rowAt(position);
    let lastSeen = firstSeen;
    let at = heights.start(firstSeen);
    while (lastSeen < count - 1 && at + heights.height(lastSeen) < position + viewport)
      at += heights.height(lastSeen++);
    const first = Math.max(0, firstSeen - OVERSCAN);
    const last = Math.min(count - 1, lastSeen + OVERSCAN);
    const placed: PlacedRow[] = [];
    let start = heights.start(first);
    for (let index = first; index <= last; index++) {
      placed.push({ index, top: this.top + start - position });
      start += heights.height(index);
    }
    return placed;
  }

  /** Top and height of row `row` relative to the viewport's top, in pixels. */
  rowBox(row: number): { top: number; height: number } {
    return { top: this.heights.start(row) - this.position, height: this.heights.height(row) };
  }

  private userMove(): void {
    this.target = null;
    this.commands++;
    this.moveCount++;
    this.notify();
  }

  // Puts the target in place (if any), keeps the position in range and the element's offset in step.
  private settle(): void {
    if (this.target !== null) this.position = this.aligned(this.target.row, this.target.align);
    this.position = this.clamp(this.position);
    this.top = this.elementTopFor(this.position);
    this.notify();
  }

  private aligned(row: number, align: Align): number {
    const start = this.heights.start(row);
    const height = this.heights.height(row);
    if (align === 'start') return start;
    if (align === 'center') return start - (this.viewport - height) / 2;
    return row === this.count - 1 ? this.maxPosition() : start + height - this.viewport;
  }

  private maxPosition(): number {
    return Math.max(0, this.heights.total - this.viewport);
  }

  private clamp(position: number): number {
    return Math.min(Math.max(position, 0), this.maxPosition());
  }

  // Row pixels per pixel of scroll offset: 1 up to the content limit, then what maps both ends onto each other.
  private factor(): number {
    if (!this.scaled) return 1;
    const room = this.maxContent - this.viewport;
    return room > 0 ? this.maxPosition() / room : 1;
  }

  private elementTopFor(position: number): number {
    return position / this.factor();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
