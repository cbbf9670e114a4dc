// Accent- and case-insensitive search text through the engine: normal form, link cutting, snippets,
// highlight runs and the search index of a chat. Batches cross into the engine in one call each.
import { afterFrame } from '../afterFrame';
import { batchOf, engine, readUtf8, stringsOf, takeResult, Utf8Batch, withString } from './engineBuffers';
import type { EngineModule } from './module';
import type { Message } from './types';

/** A plain or marked piece of a highlighted text; the runs of a text concatenate back to it. */
export interface HighlightRun {
  readonly text: string;
  readonly mark: boolean;
}

/** A piece of a text cut at links; the values of all segments give back the text. */
export interface LinkSegment {
  readonly url: boolean;
  readonly value: string;
}

/** One displayable piece of a message text: a link (with the address it opens) or plain text. */
export interface RenderedSegment {
  readonly link: boolean;
  readonly value: string;
  /** Only on links: the value when it starts with http:// or https://, else "https://" + value. */
  readonly target?: string;
  readonly runs: readonly HighlightRun[];
}

/** Code points of context a snippet keeps on each side of its hit, unless the caller asks for another. */
export const DEFAULT_SNIPPET_CONTEXT = 36;

/** What a search key is made of. */
export type SearchableMessage = Pick<Message, 'text' | 'sender' | 'attachmentFileName'>;

// A message's search key: the normal forms of these parts, in this order, joined by LF. The key of one
// message (`searchKeyOf`) and the keys the engine indexes (`ChatSearchIndex.build`) both come from here.
const SEARCH_KEY_SEPARATOR = '\n';

function searchKeyParts(message: SearchableMessage): readonly [string, string, string] {
  return [message.text, message.sender, message.attachmentFileName ?? ''];
}

function withQuery<T>(m: EngineModule, query: string, fn: (ptr: number, length: number) => T): T {
  return withString(m, query, fn);
}

type BatchCall = (m: EngineModule, buf: number, offsets: number, count: number, q: number, qLength: number) => number;

/** Runs one engine call over all `texts` with one query and hands back its output words. */
function wordsWithQuery(texts: readonly string[], query: string, call: BatchCall): Uint32Array {
  const m = engine();
  return withQuery(m, query, (q, qLength) =>
    batchOf(m, texts).run((buf, offsets, count) => takeResult(m, call(m, buf, offsets, count, q, qLength)).words),
  );
}

/** Version of the Unicode data the engine's normal form is built from, e.g. "15.0.0". */
export function unicodeVersion(): string {
  const m = engine();
  const ptr = m._charlario_unicode_version();
  const bytes = m.HEAPU8;
  let end = ptr;
  while (bytes[end] !== 0) end++;
  return readUtf8(m, ptr, end - ptr);
}

/**
 * The search normal form: full lower case without locale, canonical decomposition, and the combining
 * marks U+0300–U+036F removed ("ÑANDÚ Ça" gives "nandu ca").
 */
export function normalizeForSearch(text: string): string {
  return normalizeAllForSearch([text])[0];
}

/** A typed query as searches take it: trimmed, then normalised; empty means no search. */
export function normalizeQuery(typed: string): string {
  const trimmed = typed.trim();
  return trimmed === '' ? '' : normalizeForSearch(trimmed);
}

/** `normalizeForSearch` of every text, in one engine call. */
export function normalizeAllForSearch(texts: readonly string[]): string[] {
  if (texts.length === 0) return [];
  const m = engine();
  return batchOf(m, texts).run((buf, offsets, count) => {
    const { words, bytes } = takeResult(m, m._charlario_search_normalize_many(buf, offsets, count));
    return stringsOf(bytes, words, count);
  });
}

const keyCache = new WeakMap<Message, string>();

/**
 * A message's search key (normalised text, LF, sender, LF, attachment name), computed once per message
 * object. Searching a whole chat goes through `ChatSearchIndex` instead.
 */
export function searchKeyOf(message: Message): string {
  let key = keyCache.get(message);
  if (key === undefined) {
    key = normalizeAllForSearch(searchKeyParts(message)).join(SEARCH_KEY_SEPARATOR);
    keyCache.set(message, key);
  }
  return key;
}

function runsFrom(text: string, words: Uint32Array, at: number): { runs: HighlightRun[]; next: number } {
  const n = words[at++];
  const runs: HighlightRun[] = [];
  for (let k = 0; k < n; k++, at += 3) {
    runs.push({ text: text.slice(words[at], words[at + 1]), mark: words[at + 2] === 1 });
  }
  return { runs, next: at };
}

/** Cuts a text into plain and link segments; never empty. Trailing . , ; : ! ? ) ] stay out of links. */
export function splitLinks(text: string): LinkSegment[] {
  return splitAllLinks([text])[0];
}

export function splitAllLinks(texts: readonly string[]): LinkSegment[][] {
  if (texts.length === 0) return [];
  const m = engine();
  const { words } = batchOf(m, texts).run((buf, offsets, count) =>
    takeResult(m, m._charlario_search_split_links_many(buf, offsets, count)),
  );
  let at = 0;
  return texts.map((text) => {
    const n = words[at++];
    const segments: LinkSegment[] = [];
    for (let k = 0; k < n; k++, at += 3) {
      segments.push({ url: words[at] === 1, value: text.slice(words[at + 1], words[at + 2]) });
    }
    return segments;
  });
}

/** Plain and marked runs of `text` around the occurrences of the normalised `query`. */
export function highlightMatches(text: string, query: string): HighlightRun[] {
  return highlightAllMatches([text], query)[0];
}

/** `highlightMatches` of every text with one query, in one engine call. */
export function highlightAllMatches(texts: readonly string[], query: string): HighlightRun[][] {
  if (texts.length === 0) return [];
  if (query === '') return texts.map((text) => [{ text, mark: false }]);
  const words = wordsWithQuery(texts, query, (m, ...args) => m._charlario_search_highlight_many(...args));
  let at = 0;
  return texts.map((text) => {
    const { runs, next } = runsFrom(text, words, at);
    at = next;
    return runs;
  });
}

/** The displayable content of a message text: its links and plain parts, each with its highlight runs. */
export function renderMessageText(text: string, query: string): RenderedSegment[] {
  return renderMessageTexts([text], query)[0];
}

/** `renderMessageText` of every text with one query, in one engine call (e.g. all rows on screen). */
export function renderMessageTexts(texts: readonly string[], query: string): RenderedSegment[][] {
  if (texts.length === 0) return [];
  const words = wordsWithQuery(texts, query, (m, ...args) => m._charlario_search_render_many(...args));
  let at = 0;
  return texts.map((text) => {
    const n = words[at++];
    const segments: RenderedSegment[] = [];
    for (let k = 0; k < n; k++) {
      const link = words[at] === 1;
      const value = text.slice(words[at + 1], words[at + 2]);
      const prefixed = words[at + 3] === 1;
      const { runs, next } = runsFrom(text, words, at + 4);
      at = next;
      segments.push(
        link ? { link, value, target: prefixed ? `https://${value}` : value, runs } : { link, value, runs },
      );
    }
    return segments;
  });
}

/** A one-line excerpt around the first occurrence of the normalised `query`, "…" where cut. */
export function snippetAround(text: string, query: string, context = DEFAULT_SNIPPET_CONTEXT): string {
  return snippetsAround([text], query, context)[0];
}

/** `snippetAround` of every text with one query, in one engine call. */
export function snippetsAround(texts: readonly string[], query: string, context = DEFAULT_SNIPPET_CONTEXT): string[] {
  if (texts.length === 0) return [];
  const m = engine();
  const c = Math.max(0, Math.min(Math.floor(context), 0xffffffff));
  return withQuery(m, query, (q, qLength) =>
    batchOf(m, texts).run((buf, offsets, count) => {
      const { words, bytes } = takeResult(m, m._charlario_search_snippet_many(buf, offsets, count, q, qLength, c));
      return stringsOf(bytes, words, count);
    }),
  );
}

/** What a view lists of one query in one chat: how many messages match, and the first of them. */
export interface ChatHitList {
  readonly count: number;
  /** Ascending positions of the first matching messages, at most as many as asked for. */
  readonly first: Uint32Array;
}

/**
 * How long one slice of an index's build may hold the page, in milliseconds. A step can outlast it (the first
 * steps of a long chat's postings take up to about 25 ms in the desktop web view); the slice then ends there.
 */
export const INDEX_SLICE_MS = 12;
/** Longest wait for a frame before a slice runs anyway (a window that draws no frames still gets its index). */
const SLICE_FRAME_WAIT_MS = 100;
/**
 * How long after the person's last scroll, wheel turn, key or press no slice runs: a frame that draws a move
 * has no room for one. Searches made meanwhile scan, as before the index is ready.
 */
export const INDEX_INPUT_QUIET_MS = 300;

let lastInput = -Infinity;
let listening = false;

/** Notes the time of the person's input from here on (installed with the first build). */
function listenForInput(): void {
  if (listening || typeof addEventListener !== 'function') return;
  listening = true;
  const note = () => (lastInput = performance.now());
  // Captured at the window: a scrolling element's own scroll events do not bubble.
  for (const type of ['scroll', 'wheel', 'keydown', 'pointerdown', 'touchmove'])
    addEventListener(type, note, { capture: true, passive: true });
}

/**
 * Runs the next slice of a build once the page has drawn its next frame, so at most one slice runs between two
 * frames, and not while the person is moving through the page. (With a plain timer chain the desktop web view
 * ran two slices between frames, and where the build's steps are longer than a slice it drew no frame for over
 * 50 ms.)
 */
export function sliceAfterFrame(slice: () => void): void {
  if (typeof requestAnimationFrame !== 'function') {
    setTimeout(slice, 0);
    return;
  }
  listenForInput();
  afterFrame(() => {
    const quiet = lastInput + INDEX_INPUT_QUIET_MS - performance.now();
    if (quiet > 0) setTimeout(() => sliceAfterFrame(slice), quiet);
    else slice();
  }, SLICE_FRAME_WAIT_MS);
}

let scheduleSlice: (slice: () => void) => void = sliceAfterFrame;

/** For tests: runs each slice where the given function says. */
export function setIndexSliceScheduler(schedule: (slice: () => void) => void): void {
  scheduleSlice = schedule;
}

// What the engine's build step answers.
const STEP_DONE = 0;
const STEP_MORE = 1;

/** Where an index's engine object lives: the handle that owns it, which makes it when first asked. */
export interface SearchIndexSource {
  /** The engine's index; 0 when the engine had no memory for it. Throws once the owner is disposed of. */
  pointer(): number;
  /** True once the owner is disposed of. */
  readonly disposed: boolean;
}

/**
 * The normalised search keys of all messages of a chat, held in the engine. `find` answers a normalised
 * query with the ascending positions of the matching messages, `hits` with their count and the first few.
 * A chat's index is a view of its `EngineChat` and goes with it; `build` makes one of its own
 * (`OwnSearchIndex`, freed with `dispose`). Searching an index whose owner is gone throws.
 */
export class ChatSearchIndex {
  private building = false;
  private complete = false;
  private builtWaiters: ((built: boolean) => void)[] = [];

  protected constructor(
    private readonly source: SearchIndexSource,
    readonly size: number,
    built = false,
  ) {
    this.complete = built;
  }

  /** Builds the keys of `messages` (position i = messages[i]) in one engine call. */
  static build(messages: readonly SearchableMessage[]): OwnSearchIndex {
    // Built whole: its postings come with it.
    const m = engine();
    // The engine normalises each joined key whole, which equals joining the normal forms of the parts:
    // LF is neither cased nor a mark, so no case or mark rule reaches across it.
    const keys = messages.map(searchKeyParts);
    let units = 0;
    for (const parts of keys) for (const part of parts) units += part.length + 1;
    const batch = new Utf8Batch(m, units);
    const separator = SEARCH_KEY_SEPARATOR.charCodeAt(0);
    for (const parts of keys) {
      for (let i = 0; i < parts.length; i++) {
        if (i > 0) batch.writeByte(separator);
        batch.write(parts[i]);
      }
      batch.endItem();
    }
    const pointer = batch.run((buf, offsets, count) => m._charlario_search_index_build(buf, offsets, count) >>> 0);
    if (pointer === 0) throw new Error('No se pudo preparar la búsqueda del chat');
    return new OwnSearchIndex(pointer, messages.length);
  }

  /** The index that `source`'s owner holds for a chat of `size` messages: it lives and goes with that owner. */
  static of(source: SearchIndexSource, size: number): ChatSearchIndex {
    return new ChatSearchIndex(source, size);
  }

  /**
   * Starts building the index in slices of at most `INDEX_SLICE_MS`, each after the page has had its turn;
   * call once the chat is shown. A build the engine has no memory for stops, and searches scan. A build whose
   * owner is disposed of meanwhile stops there.
   */
  prepare(): void {
    if (this.source.disposed || this.building || this.complete) return;
    if (this.source.pointer() === 0) return;
    this.building = true;
    const slice = () => {
      if (this.source.disposed) {
        this.endBuild(false);
        return;
      }
      const m = engine();
      const pointer = this.source.pointer();
      const until = performance.now() + INDEX_SLICE_MS;
      let status = STEP_MORE;
      do status = m._charlario_search_index_build_step(pointer);
      while (status === STEP_MORE && performance.now() < until);
      if (status === STEP_MORE) scheduleSlice(slice);
      else this.endBuild(status === STEP_DONE);
    };
    scheduleSlice(slice);
  }

  /** Resolves with true once the index is built, or false when it is not being built or its build stopped. */
  whenBuilt(): Promise<boolean> {
    if (this.complete) return Promise.resolve(true);
    if (!this.building) return Promise.resolve(false);
    return new Promise((resolve) => this.builtWaiters.push(resolve));
  }

  private endBuild(built: boolean): void {
    this.building = false;
    this.complete = built;
    const waiters = this.builtWaiters;
    this.builtWaiters = [];
    for (const resolve of waiters) resolve(built);
  }

  /** Bytes the engine holds for the index (not the chat's texts it reads); 0 before it is made. */
  get memoryBytes(): number {
    const pointer = this.source.pointer();
    return pointer === 0 ? 0 : engine()._charlario_search_index_memory(pointer) >>> 0;
  }

  /** Whether every part of the index is built (a search then costs about its hits). */
  get ready(): boolean {
    return this.complete;
  }

  /**
   * How many messages' keys contain the normalised `query`, and the ascending positions of the first `limit`
   * of them, in one engine call. An empty query finds nothing.
   */
  hits(query: string, limit: number): ChatHitList {
    const pointer = this.source.pointer();
    if (query === '' || pointer === 0) return { count: 0, first: new Uint32Array(0) };
    const m = engine();
    const listed = Math.max(0, Math.min(Math.floor(limit), 0xffffffff));
    const { words } = withQuery(m, query, (q, qLength) =>
      takeResult(m, m._charlario_search_index_hits(pointer, q, qLength, listed)),
    );
    return { count: words[0], first: words.subarray(1) };
  }

  /**
   * Ascending positions of the messages whose key contains the normalised `query`; with `among`, only
   * positions from that list. An empty query finds nothing.
   */
  find(query: string, among?: readonly number[] | Uint32Array): Uint32Array {
    const pointer = this.source.pointer();
    if (query === '' || pointer === 0) return new Uint32Array(0);
    const m = engine();
    return withQuery(m, query, (q, qLength) => {
      if (among === undefined) return takeResult(m, m._charlario_search_index_find(pointer, q, qLength, 0, 0, 0)).words;
      const list = m._malloc(Math.max(4, among.length * 4));
      try {
        new Uint32Array(m.HEAPU8.buffer, list, among.length).set(among);
        return takeResult(m, m._charlario_search_index_find(pointer, q, qLength, list, among.length, 1)).words;
      } finally {
        m._free(list);
      }
    });
  }
}

/** An index that owns its engine object (made by `ChatSearchIndex.build`): `dispose` frees it. */
export class OwnSearchIndex extends ChatSearchIndex {
  constructor(pointer: number, size: number) {
    const source = {
      disposed: false,
      pointer(): number {
        if (source.disposed) throw new Error('search index read after dispose');
        return pointer;
      },
    };
    super(source, size, true);
    this.#source = source;
    this.#pointer = pointer;
  }

  readonly #source: { disposed: boolean };
  readonly #pointer: number;

  /** Frees the keys; searching it afterwards throws. */
  dispose(): void {
    if (this.#source.disposed) return;
    this.#source.disposed = true;
    engine()._charlario_search_index_free(this.#pointer);
  }
}
