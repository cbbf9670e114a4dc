// A message text as it shows in a bubble: links that open outside the app, and the search matches marked.
import type { RenderedSegment } from '../engine';
import { renderMessageText } from '../engine';
import { HighlightRuns } from '../search/HighlightedText';

export interface MessageTextProps {
  text: string;
  normQuery: string;
  /** The text already rendered (the list renders its rows in one batch); computed here when absent. */
  segments?: readonly RenderedSegment[];
}

export function MessageText({ text, normQuery, segments }: MessageTextProps) {
  const parts = segments ?? renderMessageText(text, normQuery);
  return (
    <div class="msg-text">
      {parts.map((part, i) =>
        part.link ? (
          <a key={i} href={part.target} target="_blank" rel="noopener noreferrer">
            <HighlightRuns runs={part.runs} />
          </a>
        ) : (
          <HighlightRuns key={i} runs={part.runs} />
        ),
      )}
    </div>
  );
}
