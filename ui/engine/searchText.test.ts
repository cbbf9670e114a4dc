// The engine's search text machinery in the page: every code point against the platform's own
// normalisation, and the link, snippet and highlight operations against a literal reading of the rules.
import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it, vi } from 'vitest';

import { initEngine } from './module';
import { EngineChat } from './engineChat';
import {
  ChatSearchIndex,
  highlightAllMatches,
  highlightMatches,
  normalizeForSearch,
  renderMessageTexts,
  searchKeyOf,
  INDEX_INPUT_QUIET_MS,
  setIndexSliceScheduler,
  sliceAfterFrame,
  snippetAround,
  snippetsAround,
  splitAllLinks,
  unicodeVersion,
} from './searchText';
import type { Message } from './types';
import * as ref from './testing/searchTextReference';
import { generateText, queryFrom } from './testing/searchTextGenerator';
import { seededRandom } from './testing/seededRandom';

beforeAll(() => initEngine());

/**
 * The Unicode data the engine's tables are built from (pinned, so the build does not follow the machine).
 * Characters it leaves unassigned may be assigned in node's later ICU, with mappings the engine does not
 * know yet: those legitimately differ, and the test skips them.
 */
const PINNED_UNICODE_DATA = new URL('../../engine/third_party/unicode/UnicodeData.txt', import.meta.url);

/** Code points assigned in the pinned UnicodeData.txt, its First/Last ranges included. */
function assignedCodePoints(): Set<number> {
  const assigned = new Set<number>();
  let rangeStart = -1;
  for (const line of readFileSync(PINNED_UNICODE_DATA, 'utf8').split('\n')) {
    if (!line) continue;
    const [field, name] = line.split(';');
    const cp = parseInt(field, 16);
    if (name.endsWith(', First>')) {
      rangeStart = cp;
    } else if (name.endsWith(', Last>')) {
      for (let c = rangeStart; c <= cp; c++) assigned.add(c);
    } else {
      assigned.add(cp);
    }
  }
  return assigned;
}

/** Assigned characters whose properties changed after the tables' version, with the change. */
const CHANGED_LATER = new Map<number, string>([
  // Only the final-sigma context sees these two: their lower case and decomposition did not change.
  [0x0295, 'LATIN LETTER PHARYNGEAL VOICED FRICATIVE: Ll became Lo in Unicode 16.0, so it is no longer cased'],
  [0x1171e, 'AHOM CONSONANT SIGN MEDIAL RA: Mn became Mc in Unicode 16.0, so it is no longer case-ignorable'],
]);

/** Every code point the pinned data assigns, but LF (it separates the cases) and the surrogates. */
function assignedTestCodePoints(): number[] {
  const assigned = assignedCodePoints();
  const cps: number[] = [];
  for (let cp = 0; cp < 0x110000; cp++) {
    // Surrogates cannot stand alone in UTF-8; LF separates the cases below.
    if (cp === 0x0a || (cp >= 0xd800 && cp <= 0xdfff) || !assigned.has(cp)) continue;
    cps.push(cp);
  }
  return cps;
}

/** Normalises every case in one engine call: LF is a starter, neither cased nor case-ignorable. */
function engineNormalizeEach(cases: readonly string[]): string[] {
  return normalizeForSearch(cases.join('\n')).split('\n');
}

function differences(cps: readonly number[], make: (ch: string) => string): number[] {
  const cases = cps.map((cp) => make(String.fromCodePoint(cp)));
  const got = engineNormalizeEach(cases);
  expect(got).toHaveLength(cases.length);
  return cps.filter((_, i) => got[i] !== ref.normalizeForSearch(cases[i]));
}

function hex(cp: number): string {
  return `U+${cp.toString(16).toUpperCase().padStart(4, '0')}`;
}

describe('normalizeForSearch', () => {
  it('says which Unicode version its tables are', () => {
    expect(unicodeVersion()).toMatch(/^\d+\.\d+\.\d+$/);
  });

  it('gives the examples of the rules', () => {
    expect(normalizeForSearch('ÑANDÚ Ça ß İ')).toBe('nandu ca ß i');
    expect(normalizeForSearch('canción')).toBe(normalizeForSearch('cancio\u0301n'));
    expect(normalizeForSearch('ΟΔΟΣ ΣΑ')).toBe('οδος σα');
  });

  it('agrees with the platform on every code point its Unicode data assigns, alone and beside a capital sigma', () => {
    const cps = assignedTestCodePoints();
    expect(cps.length).toBeGreaterThan(280_000); // the 15.0 data with its ideograph and private-use ranges
    const unexplained = [
      ...differences(cps, (ch) => ch),
      // The final-sigma rule looks through case-ignorable characters to a cased letter on either side.
      ...differences(cps, (ch) => `A${ch}Σ`),
      ...differences(cps, (ch) => `AΣ${ch}B`),
    ].filter((cp) => !CHANGED_LATER.has(cp));
    expect(unexplained.map(hex)).toEqual([]);
  }, 120_000);
});

describe('agreement with the literal reading on generated texts', () => {
  const seed = 20_250_611;
  const rounds = 3000;

  it(`cuts links, snippets and highlights alike (seed ${seed})`, () => {
    const random = seededRandom(seed);
    const texts: string[] = [];
    const queries: string[] = [];
    for (let i = 0; i < rounds; i++) {
      const text = generateText(random);
      texts.push(text);
      const fixed = ['a', 'cancion', 'ano', 'i', 'ß', 'ss', '\u1161\u1100', 'οδος', 'www', '😀', '.', 'x x'];
      const q =
        random() < 0.7 ? queryFrom(random, text, ref.normalizeForSearch) : fixed[Math.floor(random() * fixed.length)];
      queries.push(q);
    }
    const links = splitAllLinks(texts);
    for (let i = 0; i < rounds; i++) {
      expect(links[i], `seed ${seed}, text ${JSON.stringify(texts[i])}`).toEqual(ref.splitLinks(texts[i]));
    }
    // One call per query keeps the batches honest: group texts by query.
    for (let i = 0; i < rounds; i++) {
      const text = texts[i];
      const q = queries[i];
      const where = `seed ${seed}, text ${JSON.stringify(text)}, query ${JSON.stringify(q)}`;
      expect(highlightMatches(text, q), where).toEqual(ref.highlightMatches(text, q));
      if (q !== '') expect(snippetAround(text, q, 5), where).toEqual(ref.snippetAround(text, q, 5));
    }
  });

  it(`renders message texts alike, in one batch per query (seed ${seed + 1})`, () => {
    const random = seededRandom(seed + 1);
    const texts = Array.from({ length: 500 }, () => generateText(random, 8));
    for (const q of ['', 'a', 'www', 'ejemplo', 'cancion', '😀']) {
      const rendered = renderMessageTexts(texts, q);
      const snippets = q === '' ? [] : snippetsAround(texts, q);
      texts.forEach((text, i) => {
        const where = `seed ${seed + 1}, text ${JSON.stringify(text)}, query ${JSON.stringify(q)}`;
        expect(
          rendered[i].map((s) => ({ ...s })),
          where,
        ).toEqual(ref.renderMessageText(text, q));
        if (q !== '') expect(snippets[i], where).toBe(ref.snippetAround(text, q));
      });
    }
  });
});

describe('highlight runs in JS strings', () => {
  it('never cuts a surrogate pair and gives back the whole text', () => {
    const text = '😀a😀 👍🏽 aa';
    const runs = highlightMatches(text, 'a');
    expect(runs.map((r) => r.text).join('')).toBe(text);
    expect(runs.filter((r) => r.mark).map((r) => r.text)).toEqual(['a', 'a', 'a']);
    expect(runs[0]).toEqual({ text: '😀', mark: false });
  });

  it('answers a batch with one list of runs per text', () => {
    expect(highlightAllMatches(['Canción de cuna', '', 'nada'], 'cancion')).toEqual([
      [
        { text: 'Canción', mark: true },
        { text: ' de cuna', mark: false },
      ],
      [{ text: '', mark: false }],
      [{ text: 'nada', mark: false }],
    ]);
  });
});

function message(id: number, text: string, sender: string, attachmentFileName?: string): Message {
  const m: Message = { id, timestamp: new Date(0), timestampMs: 0, sender, type: 'text', text };
  return attachmentFileName === undefined ? m : { ...m, attachmentFileName };
}

describe('ChatSearchIndex', () => {
  it('finds what a substring test over each search key finds', () => {
    const random = seededRandom(7);
    const senders = ['Juan Pérez', 'Ana', 'ΟΔΟΣ', ''];
    const messages = Array.from({ length: 2000 }, (_, i) =>
      message(i, generateText(random, 6), senders[i % senders.length], i % 7 === 0 ? `IMG-${i}.JPG` : undefined),
    );
    const index = ChatSearchIndex.build(messages);
    for (const q of ['a', 'juan', 'perez', 'hola juan', 'jpg', 'img-14.', 'οδος', '\u1161', 'cancion', 'zzz']) {
      const want = messages.filter((m) => searchKeyOf(m).includes(q)).map((m) => m.id);
      expect(Array.from(index.find(q)), `seed 7, query ${q}`).toEqual(want);
      const among = [1999, 14, 0, 7, 7, 5000];
      expect(Array.from(index.find(q, among)), `seed 7, query ${q}`).toEqual(
        want.filter((id) => among.includes(id)).sort((a, b) => a - b),
      );
    }
    expect(index.find('')).toHaveLength(0);
    index.dispose();
    expect(() => index.find('a')).toThrow();
  });

  it('counts every hit and lists the first ones in one call', () => {
    const messages = ['che', 'nada', 'CHE', 'Che, vení', 'x'].map((text, i) =>
      message(i, text, i === 4 ? 'Checho' : 'Ana'),
    );
    const index = ChatSearchIndex.build(messages);
    expect(index.ready).toBe(true);
    const cases: [string, number, number[]][] = [
      ['che', 2, [0, 2]], // four hits, the last through its sender
      ['che', 10, [0, 2, 3, 4]],
      ['a', 0, []], // counted, none listed
      ['zapallito', 20, []],
      ['', 20, []],
    ];
    for (const [query, limit, first] of cases) {
      const want = messages.filter((m) => query !== '' && searchKeyOf(m).includes(query)).length;
      expect(index.hits(query, limit), `${query}, ${limit}`).toEqual({ count: want, first: new Uint32Array(first) });
    }
    index.dispose();
  });

  it('is built in slices once prepared, and finds the same before, during and after', () => {
    // Three pieces of the engine's index, so its build takes several steps.
    const lines = Array.from({ length: 70_000 }, (_, i) => {
      const who = ['Ana', 'Juan Pérez', 'Lucía'][i % 3];
      const text = i % 1000 === 0 ? `mañana ${i}` : i % 7 === 0 ? 'che, ¿vamos?' : 'dale';
      return `12/03/20, 10:${String(i % 60).padStart(2, '0')} - ${who}: ${text}`;
    });
    const handle = EngineChat.parse(lines.join('\n') + '\n');
    const { parsed: chat, searchIndex: index } = handle;
    const slices: (() => void)[] = [];
    setIndexSliceScheduler((slice) => slices.push(slice));
    try {
      const want = (q: string) => chat.messages.filter((m) => searchKeyOf(m).includes(q)).map((m) => m.id);
      const expected = new Map(['manana', 'che', 'juan', 'a', '69000'].map((q) => [q, want(q)]));
      const check = (when: string) => {
        for (const [q, ids] of expected) {
          expect(Array.from(index.find(q)), `${when}: ${q}`).toEqual(ids);
          expect(index.hits(q, 20), `${when}: ${q}`).toEqual({
            count: ids.length,
            first: new Uint32Array(ids.slice(0, 20)),
          });
        }
      };
      index.prepare();
      expect(index.ready).toBe(false);
      check('before the first slice');
      let ran = 0;
      while (slices.length > 0) {
        slices.shift()?.();
        ran++;
        check(`after slice ${ran}`);
      }
      expect(index.ready).toBe(true);
    } finally {
      setIndexSliceScheduler((slice) => setTimeout(slice, 0));
      handle.dispose();
    }
  });

  it("runs a build's slice after the next frame, and not while the person scrolls or types", () => {
    vi.useFakeTimers();
    const listeners = new Map<string, () => void>();
    vi.stubGlobal('requestAnimationFrame', (frame: () => void) => setTimeout(frame, 16));
    vi.stubGlobal('addEventListener', (type: string, listener: () => void) => listeners.set(type, listener));
    try {
      let ran = 0;
      sliceAfterFrame(() => ran++);
      vi.advanceTimersByTime(15);
      expect(ran).toBe(0);
      vi.advanceTimersByTime(2);
      expect(ran).toBe(1);
      for (const type of ['scroll', 'wheel', 'keydown']) {
        listeners.get(type)!();
        sliceAfterFrame(() => ran++);
        vi.advanceTimersByTime(INDEX_INPUT_QUIET_MS - 1);
        expect(ran, type).toBe(1);
        vi.advanceTimersByTime(40);
        expect(ran, type).toBe(2);
        ran = 1;
      }
    } finally {
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });

  it('keys a message by text, sender and attachment, one line each', () => {
    expect(searchKeyOf(message(0, 'Hola', 'Juan Pérez'))).toBe('hola\njuan perez\n');
    expect(searchKeyOf(message(1, '', 'Ana', '00000012-PHOTO-2020-03-12-10-15-30.jpg'))).toContain('jpg');
  });
});
