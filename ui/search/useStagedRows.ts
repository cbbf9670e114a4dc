// Draws a long list of result rows in two stages: the first screenful at once, the rest on the next frame.
import { useEffect, useState } from 'preact/hooks';

/**
 * How many of `total` rows to draw for `list`: `first` when the list is new, all of them from the frame after
 * it was first drawn on. A new `list` (compared by identity) starts again from `first`.
 */
export function useStagedRows(list: unknown, total: number, first: number): number {
  const [drawnAll, setDrawnAll] = useState<unknown>(undefined);
  const all = drawnAll === list || total <= first;
  useEffect(() => {
    if (all) return undefined;
    // The first stage is painted before this frame's callback runs: the rest then costs a frame of its own.
    const frame = requestAnimationFrame(() => setDrawnAll(list));
    return () => cancelAnimationFrame(frame);
  }, [list, all]);
  return all ? total : first;
}
