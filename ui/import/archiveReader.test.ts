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
  releaseMediaMap,
} from './archiveReader';
import type { ExportArchive } from './archiveReader';
import { MAX_RATIO, RATIO_FREE_BYTES } from './archiveMedia';
import { initEngine } from '../engine';

const DAMAGED_PREFIX = 'No pude leer el .zip (¿está dañado?): ';

// Object URLs are tracked by hand: the test environment cannot load them back, and the tests need to know which
// references were made and which were released.
beforeAll(() => initEngine());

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

/** The address of the archive's media `name`, opened now. */
function openMedia(archive: ExportArchive, name: string): Promise<string> {
  return archive.mediaMap.get(name)!.open();
}

/** The bytes and media type of the archive's media `name`, opened now. */
async function mediaOf(archive: ExportArchive, name: string): Promise<{ bytes: Buffer; type: string }> {
  const url = await openMedia(archive, name);
  return { bytes: Buffer.from(await bytesOf(url)), type: blobs.get(url)!.type };
}

/** Whether opening the archive's media `name` fails (its view then shows the missing attachment). */
async function unreadable(archive: ExportArchive, name: string): Promise<boolean> {
  return openMedia(archive, name).then(
    () => false,
    () => true,
  );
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

  it.each(['dash', 'bracket'] as const)(
    'reads the %s layout, every media kind opening to its bytes and type',
    async (layout) => {
      const file = new File([buildZip(groupArchiveEntries(layout, media))], ARCHIVE_NAMES[layout]);
      const onProgress = vi.fn();
      const archive = await readExportArchive(file, onProgress);

      expect(archive.chatText.decode()).toBe(groupChatText(layout));
      expect(archive.txtFileName).toBe(TEXT_NAMES[layout]);
      const expectedKeys = ATTACHMENTS.filter((a) => !a.missing).map((a) => a[layout]);
      expect([...archive.mediaMap.keys()].sort()).toEqual(expectedKeys.sort());
      expect(archive.mediaMap.size).toBe(expectedKeys.length);
      // Nothing is read or made for the media at import.
      expect(blobs.size).toBe(0);
      expect(onProgress).not.toHaveBeenCalled();

      for (const attachment of ATTACHMENTS.filter((a) => !a.missing)) {
        const opened = await mediaOf(archive, attachment[layout]);
        expect(opened.type).toBe(MEDIA_MIME_TYPES.get(extensionOf(attachment[layout])) ?? '');
        expect(opened.bytes.equals(media[attachment.file])).toBe(true);
      }
      expect(liveUrls().sort()).toEqual(archive.mediaMap.urls().sort());

      releaseMediaMap(archive.mediaMap);
      expect(archive.mediaMap.size).toBe(0);
      expect(liveUrls()).toEqual([]);
    },
  );

  it('keeps the duplicated entry of the later folder', async () => {
    const entries = groupArchiveEntries('dash', media);
    expect(entries.map((e) => e.name)).toContain(DUPLICATED.first + 'IMG-20240318-WA0010.jpg');
    const archive = await readExportArchive(zipFile(entries));
    expect((await mediaOf(archive, 'IMG-20240318-WA0010.jpg')).bytes.length).toBe(media.photo2.length);
  });
});

describe('readExportArchive rows', () => {
  it('skips folder entries and names the chat text by its base name', async () => {
    const archive = await readExportArchive(
      zipFile([{ name: 'chats/' }, { name: 'chats/_chat.txt', data: 'hola' }, { name: 'leeme', data: 'x' }]),
    );
    expect(archive.txtFileName).toBe('_chat.txt');
    expect([...archive.mediaMap.keys()]).toEqual(['leeme']);
    expect((await mediaOf(archive, 'leeme')).type).toBe('');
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
    expect(await mediaOf(archive, 'notas.txt')).toEqual({ bytes: Buffer.from('n'), type: '' });
  });

  it.each([
    [
      'only a __MACOSX chat text',
      [
        { name: '__MACOSX/._chat.txt', data: 'x' },
        { name: 'IMG-1.jpg', data: 'x' },
      ],
    ],
    ['no .txt at all', [{ name: 'IMG-1.jpg', data: 'x' }]],
    ['an empty archive', []],
  ])('fails for %s', async (_, entries) => {
    await expect(readExportArchive(zipFile(entries))).rejects.toThrow(NO_CHAT_TEXT_MESSAGE);
    expect(blobs.size).toBe(0);
  });

  it('decodes malformed UTF-8 as U+FFFD and keeps the byte-order mark', async () => {
    // EF BB BF = U+FEFF; a lone FF and a cut-off C3 are malformed.
    const text = Buffer.concat([
      Buffer.from([0xef, 0xbb, 0xbf]),
      Buffer.from('hola '),
      Buffer.from([0xff]),
      Buffer.from(' año '),
      Buffer.from([0xc3]),
    ]);
    for (const method of ['deflate', 'store'] as const) {
      const archive = await readExportArchive(zipFile([{ name: '_chat.txt', data: text, method }]));
      expect(archive.chatText.decode()).toBe('\uFEFFhola \uFFFD año \uFFFD');
    }
  });

  it('gives no media type to names of inherited object members', async () => {
    const names = ['a.constructor', 'b.__proto__', 'c.toString', 'd.hasOwnProperty'];
    const archive = await readExportArchive(
      zipFile([{ name: '_chat.txt', data: 'hola' }, ...names.map((name) => ({ name, data: 'x' }))]),
    );
    expect(names.map((name) => archive.mediaMap.get(name)!.type)).toEqual(['', '', '', '']);
    expect((await mediaOf(archive, 'b.__proto__')).type).toBe('');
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
    expect(archive.chatText.decode()).toBe('hola');
    expect(archive.txtFileName).toBe('_chat.txt');
    expect([...archive.mediaMap.keys()]).toEqual(['IMG-1.jpg', 'PTT-1.opus', 'C:doc.pdf']);
    expect((await mediaOf(archive, 'PTT-1.opus')).type).toBe('audio/ogg');
  });

  it('reads ZIP64 records and UTF-8 names', async () => {
    const file = new File(
      [
        buildZip(
          [
            { name: '_chat.txt', data: 'hola' },
            { name: 'Tío Rubén.vcf', data: 'BEGIN:VCARD' },
          ],
          { zip64: true },
        ),
      ],
      'grande.zip',
    );
    const archive = await readExportArchive(file);
    expect(archive.chatText.decode()).toBe('hola');
    expect((await mediaOf(archive, 'Tío Rubén.vcf')).bytes.toString()).toBe('BEGIN:VCARD');
  });
});

/** A File that records the byte ranges read from it. */
class CountedFile extends File {
  readonly reads: [number, number][] = [];
  override slice(start?: number, end?: number, type?: string): Blob {
    this.reads.push([start ?? 0, end ?? this.size]);
    return super.slice(start, end, type);
  }
}

describe('media read when shown', () => {
  const photo = Buffer.alloc(200_000, 7);
  const note = Buffer.from('opus'.repeat(20_000));
  const bytes = buildZip([
    { name: '_chat.txt', data: '14/3/24, 10:15 - Ana: hola\n'.repeat(100) },
    { name: 'IMG-1.jpg', data: photo, method: 'store' },
    { name: 'PTT-1.opus', data: note },
    { name: 'VID-1.mp4', data: Buffer.alloc(300_000, 3), method: 'store' },
  ]);
  const directoryStart = new DataView(bytes.buffer, bytes.byteOffset).getUint32(bytes.length - 6, true);

  it('reads only the directory and the chat text at import, and each media entry once when opened', async () => {
    const file = new CountedFile([bytes], 'export.zip');
    const archive = await readExportArchive(file);
    archive.chatText.decode();
    const chatEnd =
      30 +
      '_chat.txt'.length +
      (await import('node:zlib')).deflateRawSync(Buffer.from('14/3/24, 10:15 - Ana: hola\n'.repeat(100))).length;
    for (const [start, end] of file.reads) {
      const inDirectory = start >= directoryStart && end <= bytes.length;
      const inChatText = start >= 0 && end <= chatEnd;
      expect(inDirectory || inChatText, `read ${start}-${end}`).toBe(true);
    }
    const atImport = file.reads.length;

    const [first, second] = await Promise.all([openMedia(archive, 'IMG-1.jpg'), openMedia(archive, 'IMG-1.jpg')]);
    expect(first).toBe(second);
    expect(await openMedia(archive, 'IMG-1.jpg')).toBe(first);
    // The local header, then a slice of the file itself: a stored entry is never copied.
    expect(file.reads.length - atImport).toBe(2);
    expect(blobs.get(first)!.size).toBe(photo.length);
    expect(blobs.get(first)!.type).toBe('image/jpeg');
    expect(Buffer.from(await bytesOf(first)).equals(photo)).toBe(true);

    const inflated = await openMedia(archive, 'PTT-1.opus');
    expect(await openMedia(archive, 'PTT-1.opus')).toBe(inflated);
    expect(Buffer.from(await bytesOf(inflated)).equals(note)).toBe(true);
    expect(archive.mediaMap.urls()).toEqual([first, inflated]);
  });

  it('releases every address made when the chat closes, and opens nothing afterwards', async () => {
    const archive = await readExportArchive(new File([bytes], 'export.zip'));
    const photoRef = archive.mediaMap.get('IMG-1.jpg')!;
    const noteRef = archive.mediaMap.get('PTT-1.opus')!;
    const url = await photoRef.open();
    const pending = noteRef.open();
    releaseMediaMap(archive.mediaMap);
    expect(revoked).toContain(url);
    // An entry still being inflated when its chat closed is let go too.
    await expect(pending).rejects.toThrow();
    expect(liveUrls()).toEqual([]);
    expect(archive.mediaMap.get('VID-1.mp4')).toBeUndefined();
    expect(archive.mediaMap.size).toBe(0);
  });
});

describe('entries that are not read', () => {
  const chatText = { name: '_chat.txt', data: '14/3/24, 10:15 - Ana: hola\n' };

  /** An archive of the chat text and `add`'s entries, as a File. */
  function archiveOf(add: (zip: ZipBuilder) => void): File {
    const chunks: Buffer[] = [];
    const zip = new ZipBuilder((chunk) => chunks.push(chunk));
    zip.add(chatText.name, chatText.data);
    add(zip);
    zip.finish();
    return new File([Buffer.concat(chunks)], 'hostil.zip');
  }

  it.each<[string, (zip: ZipBuilder) => void]>([
    [
      'inflates past its declared size',
      (zip) => zip.addPrepared('bomba.jpg', { ...preparePayload(Buffer.alloc(100_000)), size: 1024 }),
    ],
    [
      `claims more than ${MAX_RATIO} times its compressed size above 16 MiB`,
      (zip) => zip.addPrepared('ceros.mp4', { ...preparePayload(Buffer.alloc(1000)), size: RATIO_FREE_BYTES + 1 }),
    ],
    [
      'is stored with two different sizes',
      (zip) => zip.addPrepared('raro.jpg', { ...preparePayload(Buffer.alloc(100), { method: 'store' }), size: 50 }),
    ],
    [
      'runs into the next entry',
      (zip) => {
        zip.addPrepared('largo.jpg', {
          ...preparePayload(Buffer.alloc(100), { method: 'store' }),
          compressed: Buffer.alloc(100),
          size: 100,
        });
        // The directory is told the data is longer than what lies before the next header.
        (zip as unknown as { central: { payload: { compressed: Buffer; size: number } }[] }).central.at(-1)!.payload = {
          ...preparePayload(Buffer.alloc(400), { method: 'store' }),
        };
        zip.add('siguiente.jpg', 'x');
      },
    ],
    [
      'has damaged compressed data',
      (zip) =>
        zip.addPrepared('roto.jpg', { ...preparePayload(Buffer.alloc(5000, 1)), compressed: Buffer.alloc(60, 0xff) }),
    ],
    [
      'uses a compression method other than store and deflate',
      (zip) => zip.addPrepared('bz.jpg', { ...preparePayload(Buffer.alloc(100, 1)), method: 12 }),
    ],
  ])('leaves an entry that %s unread, and the chat opens', async (_, add) => {
    const archive = await readExportArchive(archiveOf(add));
    expect(archive.chatText.decode()).toBe(chatText.data);
    const [name] = [...archive.mediaMap.keys()];
    expect(await unreadable(archive, name)).toBe(true);
    // Refused once: the entry is not read again by a second view.
    expect(await unreadable(archive, name)).toBe(true);
    expect(liveUrls()).toEqual([]);
  });

  it('leaves unread every entry of a directory whose records share one entry’s data', async () => {
    const file = archiveOf((zip) => {
      zip.add('video.mp4', Buffer.alloc(50_000, 9), { method: 'store' });
      const central = (zip as unknown as { central: object[] }).central;
      for (let copy = 1; copy <= 5; copy += 1)
        central.push({ ...central.at(-1)!, nameBytes: Buffer.from(`copia-${copy}.mp4`) });
    });
    const archive = await readExportArchive(file);
    expect(archive.mediaMap.size).toBe(6);
    for (const name of archive.mediaMap.keys()) expect(await unreadable(archive, name)).toBe(true);
  });

  it('fails for a chat text in a method it cannot read, with a message naming it', async () => {
    const chunks: Buffer[] = [];
    const zip = new ZipBuilder((chunk) => chunks.push(chunk));
    zip.addPrepared('_chat.txt', { ...preparePayload(Buffer.from('hola')), method: 12 });
    zip.finish();
    const error = await rejection(readExportArchive(new File([Buffer.concat(chunks)], 'bz.zip')));
    expect(error.message).toContain('«_chat.txt»');
    expect(error.message.startsWith(DAMAGED_PREFIX)).toBe(false);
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
});

describe('readExportArchive on a bridged file', () => {
  const photo = Buffer.alloc(300_000, 7);
  const video = Buffer.alloc(200_000, 5);
  const bytes = buildZip([
    { name: '_chat.txt', data: 'hola\n'.repeat(2000) },
    { name: 'IMG-1.jpg', data: photo, method: 'store' },
    { name: 'VID-1.mp4', data: video, method: 'store' },
    { name: 'PTT-1.opus', data: 'opus'.repeat(10_000) },
  ]);

  it('reads through Range requests; a stored picture is the host’s range, other stored media are fetched from it when opened', async () => {
    const requests: string[] = [];
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      const range = new Headers(init?.headers).get('Range');
      const slice = /\/(\d+)-(\d+)\/[^/]+$/.exec(url);
      requests.push(range ?? url);
      if (slice) return new Response(bytes.subarray(Number(slice[1]), Number(slice[2])), { status: 200 });
      if (!range) return new Response(bytes, { status: 200 });
      const [, from, to] = /^bytes=(\d+)-(\d+)$/.exec(range)!;
      return new Response(bytes.subarray(Number(from), Number(to) + 1), { status: 206 });
    });
    const file: BridgedFile = { name: 'puente.zip', size: bytes.length, type: '', url: 'charlario://app/__host/abc' };

    const archive = await readExportArchive(file);
    expect(archive.chatText.decode()).toBe('hola\n'.repeat(2000));
    const start = bytes.indexOf(photo.subarray(0, 1000));
    expect(await openMedia(archive, 'IMG-1.jpg')).toBe(
      `charlario://app/__host/abc/${start}-${start + photo.length}/IMG-1.jpg`,
    );
    const clip = await mediaOf(archive, 'VID-1.mp4');
    expect(clip.type).toBe('video/mp4');
    expect(clip.bytes.equals(video)).toBe(true);
    expect((await mediaOf(archive, 'PTT-1.opus')).bytes.toString()).toBe('opus'.repeat(10_000));
    expect(requests).not.toContain(`bytes=0-${bytes.length - 1}`);
    expect(requests).not.toContain(file.url);
    // Host addresses need no release; blobs do.
    releaseMediaMap(archive.mediaMap);
    expect(liveUrls()).toEqual([]);
  });

  it('reports a bridge that stopped answering as a damaged archive', async () => {
    vi.stubGlobal('fetch', async () => new Response('no', { status: 404 }));
    const file: BridgedFile = { name: 'puente.zip', size: 5000, type: '', url: 'charlario://drop/gone' };
    await expect(readExportArchive(file)).rejects.toThrow(DAMAGED_PREFIX);
  });
});
