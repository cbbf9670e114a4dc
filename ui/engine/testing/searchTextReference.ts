// A plain, literal reading of the search text rules in JS, for differential tests against the engine.
// Positions are code points (arrays from Array.from); nothing here is tuned for speed.

import { DEFAULT_SNIPPET_CONTEXT } from '../searchText';

const CASED = /\p{Cased}/u;
const CASE_IGNORABLE = /\p{Case_Ignorable}/u;
const LINK_TAIL = /[.,;:!?)\]]+$/;

export interface RefRun {
  text: string;
  mark: boolean;
}

export interface RefSegment {
  url: boolean;
  value: string;
}

export interface RefRendered {
  link: boolean;
  value: string;
  target?: string;
  runs: RefRun[];
}

/** The platform's own: lower case, NFD, U+0300–U+036F removed. */
export function normalizeForSearch(text: string): string {
  return text
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '');
}

/** Whether the capital sigma at `i` ends a word, as the platform's lower-casing of the whole text decides. */
function isFinalSigma(chars: readonly string[], i: number): boolean {
  let before = false;
  for (let k = i - 1; k >= 0; k--) {
    if (CASED.test(chars[k])) {
      before = true;
      break;
    }
    if (!CASE_IGNORABLE.test(chars[k])) break;
  }
  if (!before) return false;
  for (let k = i + 1; k < chars.length; k++) {
    if (CASED.test(chars[k])) return false;
    if (!CASE_IGNORABLE.test(chars[k])) break;
  }
  return true;
}

/** Each character normalised alone; a capital sigma takes its form from its neighbours in the text. */
export function normalizeWithMap(text: string): { norm: string[]; map: number[] } {
  const chars = Array.from(text);
  const norm: string[] = [];
  const map: number[] = [];
  chars.forEach((ch, i) => {
    const out = ch === 'Σ' ? (isFinalSigma(chars, i) ? 'ς' : 'σ') : normalizeForSearch(ch);
    for (const c of Array.from(out)) {
      norm.push(c);
      map.push(i);
    }
  });
  return { norm, map };
}

function indexOf(haystack: readonly string[], needle: readonly string[], from: number): number {
  outer: for (let p = from; p + needle.length <= haystack.length; p++) {
    for (let k = 0; k < needle.length; k++) if (haystack[p + k] !== needle[k]) continue outer;
    return p;
  }
  return -1;
}

export function splitLinks(text: string): RefSegment[] {
  const segments: RefSegment[] = [];
  let emitted = 0;
  for (const m of text.matchAll(/(?:https?:\/\/|www\.)[^\s<>"]+/gi)) {
    const link = m[0].replace(LINK_TAIL, '');
    if (m.index > emitted) segments.push({ url: false, value: text.slice(emitted, m.index) });
    segments.push({ url: true, value: link });
    emitted = m.index + link.length;
  }
  if (emitted < text.length) segments.push({ url: false, value: text.slice(emitted) });
  if (segments.length === 0) segments.push({ url: false, value: text });
  return segments;
}

export function snippetAround(text: string, query: string, context = DEFAULT_SNIPPET_CONTEXT): string {
  const oneLine = text.replace(/\n+/g, ' ');
  const chars = Array.from(oneLine);
  const { norm, map } = normalizeWithMap(oneLine);
  const q = Array.from(query);
  const p = q.length === 0 ? -1 : indexOf(norm, q, 0);
  if (p < 0) return chars.length > 2 * context ? chars.slice(0, 2 * context).join('') + '…' : oneLine;
  const start = map[p];
  const end = map[p + q.length - 1] + 1;
  const from = Math.max(0, start - context);
  const to = Math.min(chars.length, end + context);
  return (from > 0 ? '…' : '') + chars.slice(from, to).join('') + (to < chars.length ? '…' : '');
}

/** Runs of the text; "the text unchanged" is one plain run holding it. */
export function highlightMatches(text: string, query: string): RefRun[] {
  if (query === '' || text === '') return [{ text, mark: false }];
  const chars = Array.from(text);
  const { norm, map } = normalizeWithMap(text);
  const q = Array.from(query);
  const runs: RefRun[] = [];
  let emittedUpTo = 0;
  let from = 0;
  for (;;) {
    const p = indexOf(norm, q, from);
    if (p < 0) break;
    const w = p + q.length;
    from = w;
    const start = Math.max(map[p], emittedUpTo);
    const end = map[w - 1] + 1;
    if (end <= start) continue;
    if (start > emittedUpTo) runs.push({ text: chars.slice(emittedUpTo, start).join(''), mark: false });
    runs.push({ text: chars.slice(start, end).join(''), mark: true });
    emittedUpTo = end;
  }
  if (runs.length === 0) return [{ text, mark: false }];
  if (emittedUpTo < chars.length) runs.push({ text: chars.slice(emittedUpTo).join(''), mark: false });
  return runs;
}

export function renderMessageText(text: string, query: string): RefRendered[] {
  const segments = splitLinks(text);
  if (segments.length === 1 && !segments[0].url)
    return [{ link: false, value: text, runs: highlightMatches(text, query) }];
  return segments.map((s) =>
    s.url
      ? {
          link: true,
          value: s.value,
          target: /^https?:\/\//i.test(s.value) ? s.value : `https://${s.value}`,
          runs: highlightMatches(s.value, query),
        }
      : { link: false, value: s.value, runs: highlightMatches(s.value, query) },
  );
}
