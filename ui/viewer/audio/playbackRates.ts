// The speeds a player cycles through, and their label.

export const PLAYBACK_RATES = [1, 1.5, 2] as const;

/** The speed after `rate` in `PLAYBACK_RATES`, from the last back to the first; 1 for a speed not in the list. */
export function nextPlaybackRate(rate: number): number {
  const at = PLAYBACK_RATES.indexOf(rate as (typeof PLAYBACK_RATES)[number]);
  return at < 0 ? PLAYBACK_RATES[0] : PLAYBACK_RATES[(at + 1) % PLAYBACK_RATES.length];
}

/** "1×", "1.5×", "2×": the shortest decimal form with a full stop. */
export function rateLabel(rate: number): string {
  return `${rate}×`;
}
