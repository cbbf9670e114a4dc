// @vitest-environment happy-dom
// The hostile archives through the reader: each gives the chat (with the entries it cannot read left unread) or
// a refusal, without reading what it must not.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { HOSTILE_ARCHIVES } from '../../scripts/fixtures/hostile.mjs';
import { initEngine, parseFirstVCards } from '../engine';
import { isEngineMemoryError } from '../engine/engineMemoryError';
import { mailtoHref } from '../viewer/attachments/ContactCards';
import { readExportArchive } from './archiveReader';

beforeAll(() => initEngine());
afterEach(() => vi.restoreAllMocks());

interface Outcome {
  /** Messages of the chat, or the refusal. */
  chat: number | 'demasiado grande';
  media?: number;
  /** Attachments of the chat by whether they open. */
  readable?: string[];
  unreadable?: string[];
  /** The cards shown and counted of the first readable .vcf. */
  cards?: { shown: number; more: number; mailto: (string | null)[] };
}

/** Reads the archive as an import does, then opens each attachment the chat names, as its view would. */
async function outcomeOf(name: string): Promise<Outcome> {
  const blobs = new Map<string, Blob>();
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    const url = `blob:test/${blobs.size}`;
    blobs.set(url, blob as Blob);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
  let archive;
  let parse;
  try {
    archive = await readExportArchive(new File([HOSTILE_ARCHIVES[name]()], name, { type: 'application/zip' }));
    parse = archive.chatText.parse();
  } catch (error) {
    if (isEngineMemoryError(error)) return { chat: 'demasiado grande' };
    throw error;
  }
  const { parsed } = parse;
  const outcome: Required<Omit<Outcome, 'cards'>> & Outcome = {
    chat: parsed.messages.length,
    media: archive.mediaMap.size,
    readable: [],
    unreadable: [],
  };
  for (const message of parsed.messages) {
    const media =
      message.attachmentFileName === undefined ? undefined : archive.mediaMap.get(message.attachmentFileName);
    if (media === undefined) continue;
    const url = await media.open().catch(() => null);
    (url === null ? outcome.unreadable : outcome.readable).push(media.name);
    if (url !== null && media.name.endsWith('.vcf') && outcome.cards === undefined) {
      const { contacts, moreCards } = parseFirstVCards(await blobs.get(url)!.text(), 200);
      outcome.cards = {
        shown: contacts.length,
        more: moreCards,
        mailto: contacts.flatMap((c) => c.emails.map(mailtoHref)),
      };
    }
  }
  parse.dispose();
  archive.mediaMap.release();
  return outcome;
}

const videos = (...numbers: number[]) => numbers.map((n) => `VID-20240314-WA000${n}.mp4`);

describe('hostile archives', () => {
  it.each<[string, Outcome]>([
    ['ceros-1gib.zip', { chat: 3, media: 1, readable: [], unreadable: videos(1) }],
    ['miente-tamano.zip', { chat: 3, media: 1, readable: [], unreadable: videos(1) }],
    ['seis-comparten.zip', { chat: 8, media: 6, readable: [], unreadable: videos(1, 2, 3, 4, 5, 6) }],
    [
      'veinte-mil.zip',
      {
        chat: 5,
        media: 20_000,
        readable: ['IMG-20240314-WA00000.jpg', 'IMG-20240314-WA00001.jpg', 'IMG-20240314-WA00002.jpg'],
        unreadable: [],
      },
    ],
    ['chat-3-5-gib.zip', { chat: 'demasiado grande' }],
    ['chat-miente-chico.zip', { chat: 'demasiado grande' }],
    ['chat-miente-grande.zip', { chat: 'demasiado grande' }],
    [
      'cien-mil-contactos.zip',
      {
        chat: 3,
        media: 1,
        readable: ['contactos.vcf'],
        unreadable: [],
        cards: { shown: 200, more: 99_800, mailto: [] },
      },
    ],
    [
      'email-hostil.zip',
      { chat: 3, media: 1, readable: ['amigo.vcf'], unreadable: [], cards: { shown: 1, more: 0, mailto: [null] } },
    ],
  ])('%s', async (name, expected) => {
    expect(await outcomeOf(name)).toEqual(expected);
  });
});
