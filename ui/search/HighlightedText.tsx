// A text with the occurrences of the search query marked, as plain text and <mark> runs.
import type { HighlightRun } from '../engine';
import { highlightMatches } from '../engine';

/** Runs as they come from the engine: plain runs as text, marked runs in <mark>. */
export function HighlightRuns({ runs }: { runs: readonly HighlightRun[] }) {
  return <>{runs.map((run, i) => (run.mark ? <mark key={i}>{run.text}</mark> : run.text))}</>;
}

/** `text` with the matches of the normalised `normQuery` marked; the text as it is when the query is empty. */
export function HighlightedText({ text, normQuery }: { text: string; normQuery: string }) {
  if (normQuery === '' || text === '') return <>{text}</>;
  return <HighlightRuns runs={highlightMatches(text, normQuery)} />;
}
