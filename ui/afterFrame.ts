// Work that should wait for the window to show what it already has.

/**
 * Runs `run` once, right after the page's next frame has been drawn, or after `waitMs` if no frame comes first
 * (a hidden or minimised window draws none).
 */
export function afterFrame(run: () => void, waitMs: number): void {
  let ran = false;
  const once = () => {
    if (ran) return;
    ran = true;
    run();
  };
  // A timer set inside the frame's callback fires once that frame has been painted.
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(once, 0));
  setTimeout(once, waitMs);
}
