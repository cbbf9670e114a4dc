// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ARCHIVE_NAMES,
  ATTACHMENTS,
  DUPLICATED,
  TEXT_NAMES,
  groupArchiveEntries,
  groupChatText,
  makeMedia,
} from '../../scripts/fixtures/generate.mjs';
import { ZipBuilder, buildZip, preparePayload } from '../../scripts/fixtures/zip.mjs';
import type { ZipFixtureEntry } from '../../scripts/fixtures/zip.mjs';
import type { BridgedFile } from './archiveFile';
import {
  MEDIA_MIME_TYPES,
  NO_CHAT_TEXT_MESSAGE,
  baseName,
  extensionOf,
  pickChatTextEntry,
  readExportArchive,
  releaseChatBytes,
  releaseMediaMap,
} from './archiveReader';
import { initEngine } from '../engine';
import { DeflatedChatText } from '../engine/deflatedChatText';
import { EngineChatBytes } from '../engine/engineChatBytes';
import type { ImportProgress } from './archiveReader';

const DAMAGED_PREFIX = 'No pude leer el .zip (¿está dañado?): ';

// Object URLs are tracked by hand: the test environment cannot load them back, and the tests need to know which
// references were made and which were released.
let blobs: Map<string, Blob>;
let revoked: Set<string>;
beforeEach(() => {
  blobs = new Map();
  revoked = new Set();
  let next = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    const url = `blob:test/${next++}`;
    blobs.set(url, blob as Blob);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => {
    revoked.add(url);
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const zipFile = (entries: readonly ZipFixtureEntry[], name = 'export.zip') =>
  new File([buildZip(entries)], name, { type: 'application/zip' });

/** The error `promise` rejects with; fails the test when it resolves. */
async function rejection(promise: Promise<unknown>): Promise<Error> {
  const outcome = await promise.then(
    () => undefined,
    (error: unknown) => error,
  );
  expect(outcome).toBeInstanceOf(Error);
  return outcome as Error;
}

async function bytesOf(url: string): Promise<Uint8Array> {
  return new Uint8Array(await blobs.get(url)!.arrayBuffer());
}

function liveUrls(): string[] {
  return [...blobs.keys()].filter((url) => !revoked.has(url));
}

describe('pickChatTextEntry', () => {
  it.each([
    [['_chat.txt', 'Chat de WhatsApp con Ana/notas.txt', 'IMG-1.jpg'], '_chat.txt'],
    [['leeme.txt', 'Chat de WhatsApp con Ana.txt'], 'Chat de WhatsApp con Ana.txt'],
    [['Chat de WhatsApp con Ana.txt', 'leeme.txt'], 'Chat de WhatsApp con Ana.txt'],
    [['leeme.txt', 'notas.txt'], 'leeme.txt'],
    [['mi_chat.txt', 'leeme.txt'], 'mi_chat.txt'],
    [['chat/_CHAT.TXT', 'WhatsApp Chat with Ana.txt'], 'chat/_CHAT.TXT'],
    [['fotos/whatsapp chat with bob/x.TXT', 'a.txt'], 'fotos/whatsapp chat with bob/x.TXT'],
    [['IMG-1.jpg', 'txt'], undefined],
  ])('picks from %j', (names, expected) => {
    expect(pickChatTextEntry(names.map((filename) => ({ filename })))?.filename).toBe(expected);
  });
});

describe('names and media types', () => {
  it.each([
    ['Chat/fotos/IMG-1.jpg', 'IMG-1.jpg', 'jpg', 'image/jpeg'],
    ['PTT-20200312-WA0001.opus', 'PTT-20200312-WA0001.opus', 'opus', 'audio/ogg'],
    ['doc.PDF', 'doc.PDF', 'pdf', 'application/pdf'],
    ['archivo', 'archivo', 'archivo', undefined],
    ['pdf', 'pdf', 'pdf', 'application/pdf'],
    ['notas.txt', 'notas.txt', 'txt', undefined],
    ['carpeta/', '', '', undefined],
  ])('%s: base name %s, extension %s, type %s', (path, base, extension, type) => {
    expect(baseName(path)).toBe(base);
    expect(extensionOf(baseName(path))).toBe(extension);
    expect(MEDIA_MIME_TYPES.get(extension)).toBe(type);
  });
});

describe('readExportArchive on the generated group chats', () => {
  let media: Record<string, Buffer>;
  beforeAll(() => {
    media = makeMedia();
  });

  it.each(['dash', 'bracket'] as const)('reads the %s layout with every media kind', async (layout) => {
    const file = new File([buildZip(groupArchiveEntries(layout, media))], ARCHIVE_NAMES[layout]);
    const reports: ImportProgress[] = [];
    const archive = await readExportArchive(file, (progress) => reports.push(progress));

    expect(archive.chatText).toBe(groupChatText(layout));
    expect(archive.txtFileName).toBe(TEXT_NAMES[layout]);
    const expectedKeys = ATTACHMENTS.filter((a) => !a.missing).map((a) => a[layout]);
    expect([...archive.mediaMap.keys()].sort()).toEqual(expectedKeys.sort());
    expect([...archive.mediaMap.keys()].some((key) => key.startsWith('._'))).toBe(false);

    // Every media entry counts, the duplicated base name twice; the __MACOSX ones not at all.
    const total = expectedKeys.length + 1;
    expect(reports.map((r) => r.loadedFiles)).toEqual(Array.from({ length: total }, (_, i) => i + 1));
    expect(reports.every((r) => r.totalFiles === total)).toBe(true);
    expect(reports.at(-1)!.currentFile).toBe(ATTACHMENTS.find((a) => a.file === 'photo2')![layout]);

    for (const attachment of ATTACHMENTS.filter((a) => !a.missing)) {
      const url = archive.mediaMap.get(attachment[layout])!;
      expect(blobs.get(url)!.type).toBe(MEDIA_MIME_TYPES.get(extensionOf(attachment[layout])) ?? '');
      expect(Buffer.from(await bytesOf(url)).equals(media[attachment.file])).toBe(true);
    }
    // The later folder's copy wins and the earlier reference is released at once.
    expect(liveUrls().sort()).toEqual([...archive.mediaMap.values()].sort());
    expect(revoked.size).toBe(1);

    releaseMediaMap(archive.mediaMap);
    expect(archive.mediaMap.size).toBe(0);
    expect(liveUrls()).toEqual([]);
  });

  it('keeps the duplicated entry of the later folder', async () => {
    const entries = groupArchiveEntries('dash', media);
    expect(entries.map((e) => e.name)).toContain(DUPLICATED.first + 'IMG-20240318-WA0010.jpg');
    const archive = await readExportArchive(zipFile(entries));
    expect((await bytesOf(archive.mediaMap.get('IMG-20240318-WA0010.jpg')!)).length).toBe(media.photo2.length);
  });
});

describe('readExportArchive rows', () => {
  it('skips folder entries and names the chat text by its base name', async () => {
    const archive = await readExportArchive(
      zipFile([{ name: 'chats/' }, { name: 'chats/_chat.txt', data: 'hola' }, { name: 'leeme', data: 'x' }]),
    );
    expect(archive.txtFileName).toBe('_chat.txt');
    expect([...archive.mediaMap.keys()]).toEqual(['leeme']);
    expect(blobs.get(archive.mediaMap.get('leeme')!)!.type).toBe('');
  });

  it('never reports progress for an archive with only the chat text', async () => {
    const onProgress = vi.fn();
    const archive = await readExportArchive(zipFile([{ name: '_chat.txt', data: 'hola' }]), onProgress);
    expect(onProgress).not.toHaveBeenCalled();
    expect(archive.mediaMap.size).toBe(0);
  });

  it('treats other .txt files as media', async () => {
    const archive = await readExportArchive(
      zipFile([
        { name: '_chat.txt', data: 'hola' },
        { name: 'Chat de WhatsApp con Ana/notas.txt', data: 'n' },
        { name: 'IMG-1.jpg', data: 'j', method: 'store' },
      ]),
    );
    expect([...archive.mediaMap.keys()]).toEqual(['notas.txt', 'IMG-1.jpg']);
    expect(blobs.get(archive.mediaMap.get('notas.txt')!)!.type).toBe('');
  });

  it.each([
    ['only a __MACOSX chat text', [{ name: '__MACOSX/._chat.txt', data: 'x' }, { name: 'IMG-1.jpg', data: 'x' }]],
    ['no .txt at all', [{ name: 'IMG-1.jpg', data: 'x' }]],
    ['an empty archive', []],
  ])('fails for %s without keeping references', async (_, entries) => {
    await expect(readExportArchive(zipFile(entries))).rejects.toThrow(NO_CHAT_TEXT_MESSAGE);
    expect(blobs.size).toBe(0);
  });

  it.each(['page', 'engine'] as const)('decodes malformed UTF-8 as U+FFFD and keeps the byte-order mark (bytes in the %s)', async (place) => {
    await initEngine();
    // EF BB BF = U+FEFF; a lone FF and a cut-off C3 are malformed.
    const text = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('hola '), Buffer.from([0xff]), Buffer.from(' año '), Buffer.from([0xc3])]);
    for (const method of ['deflate', 'store'] as const) {
      const archive = await readExportArchive(zipFile([{ name: '_chat.txt', data: text, method }]), undefined, place);
      expect(archive.chatText).toBe('\uFEFFhola \uFFFD año \uFFFD');
      // The parser gets the entry's bytes exactly as inflated (for the engine, a deflated entry stays so until then).
      const bytes = archive.chatBytes!;
      const inEngine = bytes instanceof DeflatedChatText ? bytes.inflate() : bytes;
      expect(inEngine instanceof EngineChatBytes).toBe(place === 'engine');
      expect(Buffer.from(inEngine instanceof EngineChatBytes ? inEngine.view() : inEngine).equals(text)).toBe(true);
      releaseChatBytes(inEngine);
      releaseChatBytes(bytes);
    }
  });

  it('gives no media type to names of inherited object members', async () => {
    const names = ['a.constructor', 'b.__proto__', 'c.toString', 'd.hasOwnProperty'];
    const archive = await readExportArchive(
      zipFile([{ name: '_chat.txt', data: 'hola' }, ...names.map((name) => ({ name, data: 'x' }))]),
    );
    expect(names.map((name) => blobs.get(archive.mediaMap.get(name)!)!.type)).toEqual(['', '', '', '']);
    expect(names.map((name) => MEDIA_MIME_TYPES.get(extensionOf(name)))).toEqual([undefined, undefined, undefined, undefined]);
  });

  it('reads archives whose entry paths climb out of their folder, are absolute or carry a drive', async () => {
    const archive = await readExportArchive(
      zipFile([
        { name: '../_chat.txt', data: 'hola' },
        { name: '../../fotos/IMG-1.jpg', data: 'j' },
        { name: '/abs/PTT-1.opus', data: 'o' },
        { name: 'C:doc.pdf', data: 'p' },
      ]),
    );
    expect(archive.chatText).toBe('hola');
    expect(archive.txtFileName).toBe('_chat.txt');
    expect([...archive.mediaMap.keys()]).toEqual(['IMG-1.jpg', 'PTT-1.opus', 'C:doc.pdf']);
    expect(blobs.get(archive.mediaMap.get('PTT-1.opus')!)!.type).toBe('audio/ogg');
  });

  it('reads ZIP64 records and UTF-8 names', async () => {
    const file = new File(
      [buildZip([{ name: '_chat.txt', data: 'hola' }, { name: 'Tío Rubén.vcf', data: 'BEGIN:VCARD' }], { zip64: true })],
      'grande.zip',
    );
    const archive = await readExportArchive(file);
    expect(archive.chatText).toBe('hola');
    expect(new TextDecoder().decode(await bytesOf(archive.mediaMap.get('Tío Rubén.vcf')!))).toBe('BEGIN:VCARD');
  });
});

describe('readExportArchive on damaged archives', () => {
  const valid = buildZip([
    { name: '_chat.txt', data: '12/03/20, 10:15 - Juan: hola\n'.repeat(50) },
    { name: 'a.jpg', data: 'a'.repeat(5000) },
  ]);

  it.each([
    ['not an archive', Buffer.from('esto no es un zip, es texto plano\n'.repeat(20))],
    ['an archive cut in half', valid.subarray(0, valid.length >> 1)],
    ['an archive missing its last bytes', valid.subarray(0, valid.length - 10)],
    ['an empty file', Buffer.alloc(0)],
  ])('rejects %s with the damaged-archive message', async (_, bytes) => {
    const error = await rejection(readExportArchive(new File([bytes], 'x.zip')));
    expect(error.message.startsWith(DAMAGED_PREFIX)).toBe(true);
    expect(error.message.length).toBeGreaterThan(DAMAGED_PREFIX.length);
    expect(blobs.size).toBe(0);
  });

  function archiveWithBrokenEntry(broken: string): File {
    const chunks: Buffer[] = [];
    const zip = new ZipBuilder((chunk) => chunks.push(chunk));
    for (const name of ['_chat.txt', 'a.jpg', 'b.jpg', 'c.jpg']) {
      const payload = preparePayload(Buffer.from(`${name} `.repeat(2000)));
      // 0xFF starts a deflate block of the reserved type 3, which no inflater accepts.
      if (name === broken) payload.compressed = Buffer.alloc(payload.compressed.length, 0xff);
      zip.addPrepared(name, payload);
    }
    zip.finish();
    return new File([Buffer.concat(chunks)], 'roto.zip');
  }

  it('hands entries in other compression methods to the ZIP library and passes its error on', async () => {
    const chunks: Buffer[] = [];
    const zip = new ZipBuilder((chunk) => chunks.push(chunk));
    zip.add('_chat.txt', 'hola');
    zip.add('a.jpg', 'a'.repeat(100));
    // Method 12 (bzip2) is one the library has no codec for.
    zip.addPrepared('b.jpg', { ...preparePayload(Buffer.from('b'.repeat(100))), method: 12 });
    zip.finish();
    const error = await rejection(readExportArchive(new File([Buffer.concat(chunks)], 'bz.zip')));
    expect(error.message).not.toBe('');
    expect(error.message.startsWith(DAMAGED_PREFIX)).toBe(false);
    expect(liveUrls()).toEqual([]);
    expect(blobs.size).toBe(1);
  });

  it.each(['page', 'engine'] as const)('reads the whole chat text when the archive claims it is shorter (bytes in the %s)', async (place) => {
    await initEngine();
    const text = '14/3/24, 10:15 - Ana: hola\n'.repeat(5000);
    const chunks: Buffer[] = [];
    const zip = new ZipBuilder((chunk) => chunks.push(chunk));
    zip.addPrepared('_chat.txt', { ...preparePayload(Buffer.from(text)), size: 10 });
    zip.finish();
    const archive = await readExportArchive(new File([Buffer.concat(chunks)], 'corto.zip'), undefined, place);
    expect(archive.chatText).toBe(text);
    releaseChatBytes(archive.chatBytes);
  });

  it.each([
    ['b.jpg', 'page'],
    ['_chat.txt', 'page'],
    ['b.jpg', 'engine'],
    ['_chat.txt', 'engine'],
  ] as const)(
    'fails on corrupted data of %s with the inflater message and releases every reference (chat bytes in the %s)',
    async (broken, place) => {
      await initEngine();
      const onProgress = vi.fn();
      const reading = readExportArchive(archiveWithBrokenEntry(broken), onProgress, place);
      if (broken === '_chat.txt' && place === 'engine') {
        // Kept deflated, the text fails where the engine inflates it: at the parse.
        const { chatBytes, mediaMap } = await reading;
        expect(() => (chatBytes as DeflatedChatText).inflate()).toThrow('No pude leer «_chat.txt» del .zip: los datos comprimidos están dañados');
        releaseMediaMap(mediaMap);
        return;
      }
      const error = await rejection(reading);
      expect(error.message).not.toBe('');
      expect(error.message.startsWith(DAMAGED_PREFIX)).toBe(false);
      expect(onProgress).toHaveBeenCalledTimes(broken === 'b.jpg' ? 1 : 0);
      expect(liveUrls()).toEqual([]);
    },
  );
});

describe('readExportArchive on a bridged file', () => {
  it('reads through Range requests without fetching the whole archive', async () => {
    const bytes = buildZip([
      { name: '_chat.txt', data: 'hola\n'.repeat(2000) },
      { name: 'IMG-1.jpg', data: Buffer.alloc(300_000, 7), method: 'store' },
      { name: 'PTT-1.opus', data: 'opus'.repeat(10_000) },
    ]);
    const ranges: string[] = [];
    vi.stubGlobal('fetch', async (_url: string, init?: RequestInit) => {
      const range = new Headers(init?.headers).get('Range');
      if (!range) return new Response(bytes, { status: 200 });
      ranges.push(range);
      const [, from, to] = /^bytes=(\d+)-(\d+)$/.exec(range)!;
      return new Response(bytes.subarray(Number(from), Number(to) + 1), { status: 206 });
    });
    const file: BridgedFile = { name: 'puente.zip', size: bytes.length, type: '', url: 'charlario://drop/abc' };

    const archive = await readExportArchive(file);
    expect(archive.chatText).toBe('hola\n'.repeat(2000));
    expect(await bytesOf(archive.mediaMap.get('IMG-1.jpg')!)).toEqual(new Uint8Array(300_000).fill(7));
    expect(blobs.get(archive.mediaMap.get('PTT-1.opus')!)!.type).toBe('audio/ogg');
    expect(ranges.length).toBeGreaterThan(0);
    expect(ranges).not.toContain(`bytes=0-${bytes.length - 1}`);
  });

  it('reports a bridge that stopped answering as a damaged archive', async () => {
    vi.stubGlobal('fetch', async () => new Response('no', { status: 404 }));
    const file: BridgedFile = { name: 'puente.zip', size: 5000, type: '', url: 'charlario://drop/gone' };
    await expect(readExportArchive(file)).rejects.toThrow(DAMAGED_PREFIX);
  });
});
