// A system message: centred, without sender, time or links; search matches marked.
import type { HighlightRun } from '../engine';
import type { Message } from '../engine/types';
import { HighlightedText, HighlightRuns } from '../search/HighlightedText';

export interface SystemNoticeProps {
  msg: Message;
  normQuery: string;
  /** The text's highlight runs when already computed. */
  runs?: readonly HighlightRun[];
}

export function SystemNotice({ msg, normQuery, runs }: SystemNoticeProps) {
  return (
    <div class="system-row">
      <div class="system-chip">
        {runs ? <HighlightRuns runs={runs} /> : <HighlightedText text={msg.text} normQuery={normQuery} />}
      </div>
    </div>
  );
}
