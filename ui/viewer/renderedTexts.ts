// The displayable texts of the rows on screen (links and highlight runs), asked from the engine in one batch
// per redraw and kept while the query stays the same. Rows off screen are never computed.
import { highlightAllMatches, renderMessageTexts } from '../engine';
import type { HighlightRun, RenderedSegment } from '../engine';
import type { Message } from '../engine/types';

// Enough for every row seen in a long scroll; beyond it the cache starts over rather than grow with the chat.
const MAX_CACHED = 4000;

export class RenderedTexts {
  private query = '';
  private readonly texts = new Map<Message, RenderedSegment[]>();
  private readonly marked = new Map<string, HighlightRun[]>();

  /**
   * Computes what `textOf` and `marksOf` will be asked for: the bubble texts and, while there is a query, the
   * sender names and system notices of `messages`. One engine call per kind, only for what is missing.
   */
  prepare(messages: readonly Message[], normQuery: string, meSender: string): void {
    if (normQuery !== this.query || this.texts.size > MAX_CACHED || this.marked.size > MAX_CACHED) {
      this.query = normQuery;
      this.texts.clear();
      this.marked.clear();
    }
    const bubbles: Message[] = [];
    const plain: string[] = [];
    for (const msg of messages) {
      if (msg.type === 'system') {
        if (normQuery !== '' && !this.marked.has(msg.text)) plain.push(msg.text);
        continue;
      }
      if (msg.text !== '' && !this.texts.has(msg)) bubbles.push(msg);
      if (normQuery !== '' && msg.sender !== meSender && !this.marked.has(msg.sender)) plain.push(msg.sender);
    }
    if (bubbles.length > 0) {
      const rendered = renderMessageTexts(
        bubbles.map((msg) => msg.text),
        normQuery,
      );
      bubbles.forEach((msg, i) => this.texts.set(msg, rendered[i]));
    }
    if (plain.length > 0) {
      const unique = [...new Set(plain)];
      const runs = highlightAllMatches(unique, normQuery);
      unique.forEach((text, i) => this.marked.set(text, runs[i]));
    }
  }

  /** The rendered text of a prepared message, or undefined when it was not prepared. */
  textOf(msg: Message): RenderedSegment[] | undefined {
    return this.texts.get(msg);
  }

  /** The highlight runs of a prepared name or notice; undefined without a query or when not prepared. */
  marksOf(text: string): HighlightRun[] | undefined {
    return this.marked.get(text);
  }
}
