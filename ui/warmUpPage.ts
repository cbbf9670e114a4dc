// The page's warm-up while it waits for its first archive: reads a small archive, runs a small import in the
// engine and draws a small chat out of sight, so that the first real archive finds their code optimised (see
// warmUpArchiveReader, warmUpEngine and warmUpView).
import { initEngine, warmUpEngine } from './engine';
import { warmUpArchiveReader } from './import/warmUpArchiveReader';
import { warmUpView } from './viewer/warmUpView';

/** Set when the warm-up is over (done, or given way to an import): benchmarks wait for it. */
export const WARMED_UP_MARK = 'charlario:warmed-up';

const STEPS: readonly (() => Promise<void>)[] = [warmUpArchiveReader, warmUpEngine, warmUpView];

/**
 * Runs the steps one after another once the engine is there and `shown` has settled; a step still to come is
 * left out while `library` imports, since it would only slow that import down. Never rejects.
 */
export async function warmUpPage(library: { readonly importing: boolean }, shown: Promise<void>): Promise<void> {
  try {
    await Promise.all([initEngine(), shown]);
    for (const step of STEPS) if (!library.importing) await step();
  } catch {
    // Only a head start: a failed engine load is reported where the page starts it.
  } finally {
    performance.mark(WARMED_UP_MARK);
  }
}
