// Heights and places of a timeline's rows: estimates by kind until a row is measured, measured heights
// remembered per row key. Kept per block of 64 rows: a chat of a million rows costs a quarter of a byte per row.

import { ESTIMATE_SHIFT } from './timelineRows';

/** What the heights read of a row model. */
export interface RowSource {
  readonly count: number;
  estimate(index: number): number;
  keyId(index: number): number;
  /** See `TimelineRows.estimateBlocks`. */
  estimateBlocks(shift: number): Float64Array;
  /** The row with `keyId`, or -1. */
  rowOfKey(keyId: number): number;
  /** The row of the first message whose id is at least `id`, else the last row. */
  rowNearId(id: number): number;
}

/** Measured heights in pixels by row key; lives as long as the list, across its row models. */
export type HeightMemory = Map<number, number>;

// The row model's own blocks: their sums are taken as they are, not walked again.
const SHIFT = ESTIMATE_SHIFT;

export class RowHeights {
  readonly count: number;
  /** Sum of all row heights in pixels. */
  total = 0;
  // Estimated height before each block, and a Fenwick tree over blocks of (measured − estimated) heights:
  // a row's start is the block's start plus at most 63 rows of its own block.
  private readonly estimated: Float64Array;
  private readonly corrections: Float64Array;

  constructor(
    private readonly rows: RowSource,
    private readonly memory: HeightMemory,
  ) {
    this.count = rows.count;
    this.estimated = rows.estimateBlocks(SHIFT);
    this.corrections = new Float64Array((this.count >> SHIFT) + 2);
    for (const [key, height] of memory) {
      const row = rows.rowOfKey(key);
      if (row >= 0) this.addCorrection(row >> SHIFT, height - rows.estimate(row));
    }
    const last = this.count >> SHIFT;
    this.total = this.blockStart(last) + this.sumRows(last << SHIFT, this.count);
  }

  /** Height of row `index`: measured, else estimated. */
  height(index: number): number {
    return this.memory.get(this.rows.keyId(index)) ?? this.rows.estimate(index);
  }

  /** Offset of row `index`'s top from the top of row 0 (`count` gives the total). */
  start(index: number): number {
    const block = index >> SHIFT;
    return this.blockStart(block) + this.sumRows(block << SHIFT, index);
  }

  /** The row that covers offset `offset` (clamped to the rows); 0 without rows. */
  rowAt(offset: number): number {
    if (this.count === 0) return 0;
    let lo = 0;
    let hi = this.count >> SHIFT;
    while (lo < hi) {
      const mid = (lo + hi + 1) >>> 1;
      if (this.blockStart(mid) <= offset) lo = mid;
      else hi = mid - 1;
    }
    let row = lo << SHIFT;
    let at = this.blockStart(lo);
    while (row < this.count - 1) {
      const next = at + this.height(row);
      if (next > offset) break;
      at = next;
      row++;
    }
    return row;
  }

  /** Records a measured height; returns the change in pixels (0 when it was already known). */
  measure(index: number, height: number): number {
    const change = height - this.height(index);
    if (change === 0) return 0;
    this.memory.set(this.rows.keyId(index), height);
    this.addCorrection(index >> SHIFT, change);
    this.total += change;
    return change;
  }

  private blockStart(block: number): number {
    let sum = this.estimated[block];
    for (let i = block; i > 0; i -= i & -i) sum += this.corrections[i];
    return sum;
  }

  private sumRows(from: number, to: number): number {
    let sum = 0;
    for (let row = from; row < to; row++) sum += this.height(row);
    return sum;
  }

  // Block b's correction counts for the starts of blocks after it: tree entry b + 1 onwards.
  private addCorrection(block: number, change: number): void {
    for (let i = block + 1; i < this.corrections.length; i += i & -i) this.corrections[i] += change;
  }
}
