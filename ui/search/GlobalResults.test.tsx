// @vitest-environment happy-dom
// The results view: sections, chips and hits with their intents, the per-chat limit, counts and tokens, and
// the rows drawn in two stages.
import { act, fireEvent, render, screen } from '@testing-library/preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../engine';
import type { ChatRecord } from '../import/chatLibrary';
import { FIRST_SCREEN_ROWS, GlobalResults } from './GlobalResults';
import { IntentTokens } from './intentTokens';
import { searchAllChats } from './searchAllChats';
import { chatRecord, type MessageRow } from './testing/chatRecords';

beforeAll(() => initEngine());

function show(chats: ChatRecord[], normQuery: string, nextToken: () => number = () => 1) {
  const onIntent = vi.fn();
  const view = render(
    <GlobalResults
      chats={chats}
      normQuery={normQuery}
      results={searchAllChats(chats, normQuery)}
      onIntent={onIntent}
      nextToken={nextToken}
    />,
  );
  return { ...view, onIntent };
}

/** Lets the frame after the first stage run. */
const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((el) => el.textContent);
const rows = (n: number, row: (i: number) => MessageRow) => Array.from({ length: n }, (_, i) => row(i));

describe('GlobalResults', () => {
  it('shows only the notice when nothing matches', () => {
    show([chatRecord('A', [['Ana', 'hola']])], 'zzz');
    expect(document.body.textContent).toBe('Sin coincidencias en ningún chat');
    expect(texts('.global-empty')).toEqual(['Sin coincidencias en ningún chat']);
  });

  it('lists a person with one chip per chat; a chip asks that chat for the sender', () => {
    const a = chatRecord('Familia', [['Juan Pérez', 'hola']]);
    const b = chatRecord('Fútbol', [['Juan Pérez', 'gol']]);
    const { onIntent } = show([a, b], 'perez', () => 7);
    expect(texts('.global-section > h3')).toEqual(['Personas', 'Mensajes 2']);
    expect(document.querySelector('.person-name mark')?.textContent).toBe('Pérez');
    const chip = screen.getByRole('button', { name: 'Fútbol' });
    expect(chip).toMatchObject({ className: 'chip', title: 'Ver mensajes de Juan Pérez en Fútbol' });
    fireEvent.click(chip);
    expect(onIntent).toHaveBeenCalledWith(b.id, { kind: 'sender', sender: 'Juan Pérez', token: 7 });
  });

  it('lists 20 hits of a chat, then the count of the others; the heading counts them all', async () => {
    const a = chatRecord(
      'A',
      rows(25, (i) => ['Ana', `mate ${i}`]),
    );
    const b = chatRecord(
      'B',
      rows(3, (i) => ['Beto', `mate ${i}`]),
    );
    // Groups follow the chat list, not the order of the hits.
    show([b, a].reverse(), 'mate');
    await nextFrame();
    expect(texts('.global-count')).toEqual(['28']);
    expect(texts('.global-chat-group > h4')).toEqual(['A', 'B']);
    const [groupA, groupB] = document.querySelectorAll('.global-chat-group');
    expect(groupA.querySelectorAll('.hit-row')).toHaveLength(20);
    expect(groupA.querySelector('.global-more')?.textContent).toBe('+5 más en este chat');
    expect(groupB.querySelector('.global-more')).toBeNull();
  });

  it('formats the total with the "es" grouping from five digits on', async () => {
    show(
      [
        chatRecord(
          'A',
          rows(12345, () => ['Ana', 'x']),
        ),
      ],
      'x',
    );
    await nextFrame();
    expect(texts('.global-count')).toEqual(['12.345']);
    expect(texts('.global-more')).toEqual(['+12.325 más en este chat']);
  });

  it('shows a hit\'s sender or "sistema", its date, and a snippet of the text or else the file name', () => {
    const long = `${'x'.repeat(50)} Canción ${'y'.repeat(50)}`;
    const a = chatRecord('A', [
      ['', 'Canción fijada'],
      ['Ana', '', 'cancion.opus'],
      ['Beto', long],
      ['Canciones Bot', 'hola'],
    ]);
    const { onIntent } = show([a], 'cancion');
    const hits = [...document.querySelectorAll('.hit-row')];
    expect(hits.map((h) => h.querySelector('.hit-meta > :first-child')?.textContent)).toEqual([
      'sistema',
      'Ana',
      'Beto',
      'Canciones Bot',
    ]);
    expect(hits[0].querySelector('.hit-meta > :last-child')?.textContent).toBe('05/03/24');
    expect(texts('.hit-snippet')).toEqual([
      'Canción fijada',
      'cancion.opus',
      `…${'x'.repeat(35)} Canción ${'y'.repeat(35)}…`,
      'hola',
    ]);
    expect(texts('.hit-snippet mark')).toEqual(['Canción', 'cancion', 'Canción']);
    fireEvent.click(hits[2]);
    expect(onIntent).toHaveBeenCalledWith(a.id, { kind: 'jump', messageId: 2, token: 1 });
  });

  it('draws the first screenful at once and the rest on the next frame, in the same order and counts', async () => {
    const a = chatRecord(
      'A',
      rows(25, (i) => ['Ana', `mate ${i}`]),
    );
    const b = chatRecord(
      'B',
      rows(3, (i) => ['Beto', `mate ${i}`]),
    );
    const c = chatRecord(
      'C',
      rows(30, (i) => ['Caro', `mate ${i}`]),
    );
    const results = searchAllChats([a, b, c], 'mate');
    const meta = () =>
      [...document.querySelectorAll('.global-chat-group')].map((g) => [
        g.querySelector('h4')?.textContent,
        [...g.querySelectorAll('.hit-snippet')].map((el) => el.textContent),
        g.querySelector('.global-more')?.textContent,
      ]);
    const hits = (n: number, from = 0) => Array.from({ length: n }, (_, i) => `mate ${from + i}`);
    show([a, b, c], 'mate');
    expect(FIRST_SCREEN_ROWS).toBeLessThan(20);
    // The heading counts every hit from the first stage on; the rows drawn are the first of the full list.
    expect(texts('.global-count')).toEqual(['58']);
    expect(meta()).toEqual([['A', hits(FIRST_SCREEN_ROWS), undefined]]);
    await nextFrame();
    expect(meta()).toEqual([
      ['A', hits(20), '+5 más en este chat'],
      ['B', hits(3), undefined],
      ['C', hits(20), '+10 más en este chat'],
    ]);
    expect(results.totalHits).toBe(58);
    // Every snippet highlighted, those of the second stage as those of the first.
    expect(texts('.hit-snippet mark')).toEqual(Array(43).fill('mate'));
  });

  it('gives every press a token of its own, also for the same hit twice', () => {
    const tokens = new IntentTokens(() => 1000);
    const { onIntent } = show([chatRecord('A', [['Holanda', 'hola']])], 'hola', () => tokens.next());
    const hit = document.querySelector('.hit-row')!;
    fireEvent.click(hit);
    tokens.redrawn();
    fireEvent.click(hit);
    fireEvent.click(screen.getByRole('button', { name: 'A' }));
    const seen = onIntent.mock.calls.map(([, intent]) => intent.token);
    expect(new Set(seen).size).toBe(3);
  });
});
