import { describe, expect, it, vi } from 'vitest';
import { plainChat, type PlainMessage } from '../engine/plainChat';
import type { DateOrder, ParsedChat } from '../engine/types';
import type { ArchiveFile } from './archiveFile';
import type { ExportArchive, ImportProgress, MediaMap, MediaRef } from './archiveReader';
import { ChatLibrary, deriveChatTitle, isZipFile } from './chatLibrary';
import type { ChatHandle, ChatLibraryDeps, ImportJob } from './chatLibrary';
import { liveHandles, plainChatHandle } from './testing/plainSearchIndex';
import { textSource } from './testing/textSource';
import { EngineMemoryError } from '../engine/engineMemoryError';

// The real engine is not needed here: the library only hands text to the parser and keeps what comes back.
vi.mock('../engine', () => ({
  initEngine: async () => undefined,
}));

interface Deferred {
  resolve(archive: ExportArchive): void;
  reject(error: unknown): void;
  onProgress(progress: ImportProgress): void;
  signal: AbortSignal;
}

const fakeFile = (name: string, type = ''): ArchiveFile => ({ name, type, size: 1, url: `bridge://${name}` });

/** A parse whose message count is the number of lines of the text; the text "" yields no messages. */
function fakeParse(text: string, order?: DateOrder): ChatHandle {
  const lines = text === '' ? [] : text.split('\n');
  const messages: PlainMessage[] = lines.map((line, id) => ({
    id,
    timestamp: new Date(0),
    sender: 'Ana',
    type: 'text',
    text: `${line}/${order ?? 'auto'}`,
  }));
  const parsed: ParsedChat = plainChat(messages, { senders: ['Ana'], dateOrder: 'MDY', ambiguous: true });
  return plainChatHandle(parsed);
}

type Parse = (text: string, order: DateOrder | undefined) => ChatHandle;

/** A media map of `keys` whose addresses are "blob:{archive}/{key}", as if every one had been opened. */
function mediaOf(archive: string, keys: readonly string[]): MediaMap {
  const names = new Set(keys);
  return {
    get size() {
      return names.size;
    },
    get: (name) => (names.has(name) ? ({ name } as MediaRef) : undefined),
    keys: () => names.keys(),
    urls: () => [...names].map((key) => `blob:${archive}/${key}`),
    release: () => names.clear(),
  };
}

function setup(overrides: Partial<ChatLibraryDeps> = {}, parse: Parse = fakeParse) {
  const reads = new Map<string, Deferred>();
  const readOrder: string[] = [];
  const events: string[] = [];
  let clock = 1000;
  let ids = 0;
  const deps: Partial<ChatLibraryDeps> = {
    readArchive: (file, onProgress, signal) =>
      new Promise<ExportArchive>((resolve, reject) => {
        readOrder.push(file.name);
        reads.set(file.name, { resolve, reject, onProgress, signal });
      }),
    releaseMedia: (map: MediaMap) => {
      events.push(`media:${[...map.keys()].join(',')}`);
      map.release();
    },
    releasePlayers: (refs) => events.push(`players:${refs.join(',')}`),
    parser: { ready: async () => undefined },
    now: () => clock,
    newId: () => `id-${++ids}`,
    ...overrides,
  };
  const library = new ChatLibrary(deps);
  const jobs: (ImportJob | null)[] = [];
  library.subscribe(() => {
    if (jobs.at(-1) !== library.job) jobs.push(library.job);
  });
  const finish = async (name: string, chatText = 'hola\nchau', media: string[] = []) => {
    await vi.waitFor(() => expect(reads.has(name)).toBe(true));
    reads.get(name)!.resolve({
      chatText: textSource(chatText, parse),
      txtFileName: `Chat de WhatsApp con ${name}.txt`,
      mediaMap: mediaOf(name, media),
    });
    await flush();
  };
  return {
    library,
    reads,
    readOrder,
    events,
    jobs,
    finish,
    setClock: (ms: number) => (clock = ms),
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('ChatLibrary import queue', () => {
  it('imports files one at a time in the given order, showing how many wait', async () => {
    const { library, readOrder, jobs, finish } = setup();
    library.addFiles([fakeFile('a.zip'), fakeFile('b.zip'), fakeFile('c.zip')]);
    expect(library.importing).toBe(true);
    await finish('a.zip');
    expect(readOrder).toEqual(['a.zip', 'b.zip']);
    await finish('b.zip');
    await finish('c.zip');
    expect(library.importing).toBe(false);

    expect(jobs.filter(Boolean).map((job) => [job!.fileName, job!.queued])).toEqual([
      ['a.zip', 2],
      ['b.zip', 1],
      ['c.zip', 0],
    ]);
    expect(library.job).toBeNull();
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['a.zip', 'b.zip', 'c.zip']);
    expect(library.activeId).toBe(library.chats[2].id);
    expect(library.error).toBeNull();
  });

  it('takes files added during a run into the same run without touching the running job', async () => {
    const { library, readOrder, jobs, finish } = setup();
    library.addFiles([fakeFile('a.zip')]);
    await flush();
    library.addFiles([fakeFile('b.zip')]);
    await flush();
    expect(readOrder).toEqual(['a.zip']);
    expect(library.job).toEqual({ fileName: 'a.zip', progress: null, queued: 0 });
    await finish('a.zip');
    expect(library.job?.fileName).toBe('b.zip');
    await finish('b.zip');
    expect(jobs.filter(Boolean).map((job) => job!.fileName)).toEqual(['a.zip', 'b.zip']);
    expect(library.chats).toHaveLength(2);
  });

  it('collects the failures of a run and shows them joined, in order, at its end', async () => {
    const { library, reads, events, finish } = setup();
    library.addFiles([
      fakeFile('notas.txt', 'text/plain'),
      fakeFile('vacio.zip'),
      fakeFile('roto.zip'),
      fakeFile('bueno.zip'),
      fakeFile('raro.zip'),
    ]);
    await finish('vacio.zip', '', ['IMG-1.jpg']);
    expect(library.error).toBeNull();
    reads
      .get('roto.zip')!
      .reject(new Error('No pude leer el .zip (¿está dañado?): End of central directory not found'));
    await flush();
    await finish('bueno.zip');
    reads.get('raro.zip')!.reject('sin mensaje');
    await flush();

    expect(library.error).toBe(
      '«notas.txt» no es un .zip · «vacio.zip»: no encontré mensajes en el .txt · ' +
        'No pude leer el .zip (¿está dañado?): End of central directory not found · sin mensaje',
    );
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['bueno.zip']);
    // The empty chat's media went back at once.
    expect(events).toEqual(['media:IMG-1.jpg']);
  });

  it('clears the error when a run starts, but not for an empty list', async () => {
    const { library, finish } = setup();
    library.addFiles([fakeFile('notas.txt')]);
    await flush();
    expect(library.error).toBe('«notas.txt» no es un .zip');
    library.addFiles([]);
    expect(library.error).toBe('«notas.txt» no es un .zip');
    library.addFiles([fakeFile('a.zip')]);
    expect(library.error).toBeNull();
    await finish('a.zip');
    library.addFiles([fakeFile('x.doc')]);
    await flush();
    library.clearError();
    expect(library.error).toBeNull();
  });

  it('cancels the archive being read: no record and no message, its late media released, the queue goes on', async () => {
    const { library, reads, readOrder, events, finish } = setup();
    library.cancelImport(); // idle: nothing to stop
    library.addFiles([fakeFile('grande.zip'), fakeFile('b.zip')]);
    await vi.waitFor(() => expect(reads.has('grande.zip')).toBe(true));
    const signal = reads.get('grande.zip')!.signal;
    const shown = library.job;
    library.cancelImport({ ...shown!, fileName: 'otro.zip' }); // a job no longer under way
    expect(signal.aborted).toBe(false);
    library.cancelImport(shown);
    expect(signal.aborted).toBe(true);
    await vi.waitFor(() => expect(readOrder).toEqual(['grande.zip', 'b.zip']));
    expect(library.job).toMatchObject({ fileName: 'b.zip' });
    // The reader did not stop at once: what it hands over afterwards is let go of.
    await finish('grande.zip', 'uno', ['IMG-1.jpg']);
    expect(events).toEqual(['media:IMG-1.jpg']);
    await finish('b.zip');
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['b.zip']);
    expect(library.error).toBeNull();
    expect(library.importing).toBe(false);
  });

  it('cancels a chat being parsed: the parse hears it, leaves nothing, and the media go', async () => {
    const { library, reads, events, finish } = setup();
    library.addFiles([fakeFile('grande.zip'), fakeFile('b.zip')]);
    await vi.waitFor(() => expect(reads.has('grande.zip')).toBe(true));
    let parseSignal: AbortSignal | undefined;
    const parsing = new Promise<never>((_, reject) => {
      const source = textSource('uno');
      reads.get('grande.zip')!.resolve({
        chatText: {
          ...source,
          parseInSteps: (_order, signal) => {
            parseSignal = signal;
            signal?.addEventListener('abort', () => reject(signal.reason));
            return parsing;
          },
        },
        txtFileName: 'Chat de WhatsApp con grande.txt',
        mediaMap: mediaOf('grande.zip', ['IMG-1.jpg']),
      });
    });
    await vi.waitFor(() => expect(parseSignal).toBeDefined());
    library.cancelImport();
    expect(parseSignal!.aborted).toBe(true);
    await finish('b.zip');
    expect(events).toEqual(['media:IMG-1.jpg']);
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['b.zip']);
    expect(library.error).toBeNull();
  });

  it('puts the open chat on screen for an archive of the same name, size and chat text, and says so', async () => {
    const { library, readOrder, events, finish } = setup();
    library.addFiles([fakeFile('a.zip'), fakeFile('b.zip')]);
    await finish('a.zip', 'hola\nchau', ['IMG-1.jpg']);
    await finish('b.zip');
    const first = library.chats[0].id;

    const again = async (file: ArchiveFile, text: string, n: number) => {
      library.addFiles([file]);
      await vi.waitFor(() => expect(readOrder).toHaveLength(n));
      await finish(file.name, text, ['IMG-1.jpg']);
    };
    await again(fakeFile('a.zip'), 'hola\nchau', 3);
    expect(library.chats.map((chat) => chat.id)).toEqual([first, 'id-2']);
    expect(library.activeId).toBe(first);
    expect(library.error).toBe('«a.zip» ya está abierto');
    // The copy's media went back; the open chat's stay.
    expect(events).toEqual(['media:IMG-1.jpg']);
    expect(library.chats[0].mediaMap.size).toBe(1);

    // Another size or another text is another chat.
    await again({ ...fakeFile('a.zip'), size: 2 }, 'hola\nchau', 4);
    await again(fakeFile('a.zip'), 'hola\nchau\notra', 5);
    expect(library.chats).toHaveLength(4);
    expect(library.error).toBeNull();
  });

  it('tells the same archive dropped again by its entry bytes, without decoding either text', async () => {
    const { library, reads, readOrder, finish } = setup();
    library.addFiles([fakeFile('a.zip')]);
    await finish('a.zip');
    const open = library.chats[0];
    const entry = (bytes: number[]) => {
      const source = textSource('hola\nchau', fakeParse, new Uint8Array(bytes));
      return { ...source, decode: vi.fn(source.decode) };
    };
    // Records made by the test's reader: the open chat's source is swapped for one with entry bytes.
    const first = entry([1, 2, 3]);
    library.replaceRecord({ ...open, chatText: first });
    const drop = async (source: ReturnType<typeof entry>, n: number) => {
      library.addFiles([fakeFile('a.zip')]);
      await vi.waitFor(() => expect(readOrder).toHaveLength(n));
      reads.get('a.zip')!.resolve({ chatText: source, txtFileName: 'a.txt', mediaMap: mediaOf('a.zip', []) });
      await flush();
    };
    const again = entry([1, 2, 3]);
    await drop(again, 2);
    expect(library.error).toBe('«a.zip» ya está abierto');
    expect([first.decode, again.decode].map((decode) => decode.mock.calls.length)).toEqual([0, 0]);
    // Other bytes may still hold the same text (another compressor): the texts tell.
    const other = entry([9, 9]);
    await drop(other, 3);
    expect(library.error).toBe('«a.zip» ya está abierto');
    expect(other.decode).toHaveBeenCalled();
    expect(library.chats).toHaveLength(1);
  });

  it('lets a progress report through only every 80 ms, and always the last one', async () => {
    const { library, reads, setClock, finish } = setup();
    library.addFiles([fakeFile('a.zip'), fakeFile('b.zip'), fakeFile('solo.zip')]);
    await vi.waitFor(() => expect(reads.has('a.zip')).toBe(true));
    const shown: (ImportProgress | null)[] = [];
    const report = (name: string, at: number, loadedFiles: number, totalFiles: number) => {
      setClock(at);
      reads.get(name)!.onProgress({ loadedFiles, totalFiles, currentFile: `f${loadedFiles}` });
      shown.push(library.job!.progress);
    };
    report('a.zip', 1000, 1, 5); // 1000 ms after the clock's zero
    report('a.zip', 1079, 2, 5); // 79 ms: dropped
    report('a.zip', 1080, 3, 5); // 80 ms: through
    report('a.zip', 1100, 4, 5); // dropped
    report('a.zip', 1101, 5, 5); // the last one always goes through
    expect(shown.map((p) => p?.loadedFiles)).toEqual([1, 1, 3, 3, 5]);

    await finish('a.zip');
    expect(library.job).toMatchObject({ fileName: 'b.zip', progress: null });
    report('b.zip', 1150, 1, 2); // the spacing carries over from the previous file
    expect(library.job!.progress).toBeNull();
    report('b.zip', 1181, 1, 2);
    expect(library.job!.progress?.loadedFiles).toBe(1);

    await finish('b.zip');
    // An archive with only its chat text sends no report: its job stays without progress.
    expect(library.job).toEqual({ fileName: 'solo.zip', progress: null, queued: 0 });
    await finish('solo.zip');
  });
});

describe('ChatLibrary records', () => {
  async function withChats(names: string[]) {
    const context = setup();
    context.library.addFiles(names.map((name) => fakeFile(name)));
    for (const name of names) await context.finish(name, 'uno\ndos', [`${name}.jpg`]);
    return context;
  }

  it('builds the record from the archive and the parse', async () => {
    const { library } = await withChats(['Familia.zip']);
    const [record] = library.chats;
    expect(record).toMatchObject({
      id: 'id-1',
      fileName: 'Familia.zip',
      txtFileName: 'Chat de WhatsApp con Familia.zip.txt',
      title: 'Familia.zip',
      dateOrder: 'MDY',
      cloud: null,
    });
    expect(record.parsed.messages.map((m) => m.text)).toEqual(['uno/auto', 'dos/auto']);
    expect(record.chatText.decode()).toBe('uno\ndos');
    expect(record.file.name).toBe('Familia.zip');
  });

  it('keeps each open chat\'s "Vos sos" choice until it is closed, starting from the guess', async () => {
    // Each line of the text is a sender.
    const bySender: Parse = (text) => {
      const handle = fakeParse(text);
      return { ...handle, parsed: { ...handle.parsed, senders: text.split('\n') } };
    };
    const { library, finish } = setup({}, bySender);
    library.addFiles([fakeFile('Ana', 'application/zip'), fakeFile('b.zip')]);
    await finish('Ana', 'Ana\nJuan');
    await finish('b.zip', 'Ana\nJuan');
    const [ana, other] = library.chats.map((chat) => chat.id);
    expect([library.meSenderOf(ana), library.meSenderOf(other)]).toEqual(['Juan', '']);

    library.chooseMeSender(ana, '');
    library.chooseMeSender(other, 'Ana');
    library.chooseMeSender('nope', 'Ana');
    expect([library.meSenderOf(ana), library.meSenderOf(other), library.meSenderOf('nope')]).toEqual(['', 'Ana', '']);
    await library.setDateOrder(other, 'DMY');
    expect(library.meSenderOf(other)).toBe('Ana');
    library.removeChat(other);
    expect(library.meSenderOf(other)).toBe('');
  });

  it('keeps the active chat on a listed record', async () => {
    const { library } = await withChats(['a.zip', 'b.zip', 'c.zip']);
    const [a, b, c] = library.chats.map((chat) => chat.id);
    library.setActiveId(a);
    expect(library.activeId).toBe(a);
    library.setActiveId('nadie');
    expect(library.activeId).toBe(c);
    library.setActiveId(b);
    library.removeChat(b);
    expect(library.activeId).toBe(c);
    library.setActiveId(null);
    expect(library.activeId).toBe(c);
    library.removeChat(c);
    library.removeChat(a);
    expect(library.activeId).toBeNull();
    expect(library.chats).toEqual([]);
  });

  it('releases the players and then the media of a closed chat, and ignores unknown ids', async () => {
    const { library, events } = await withChats(['a.zip', 'b.zip']);
    const before = library.state;
    library.removeChat('nadie');
    expect(library.state).toBe(before);
    library.removeChat(library.chats[0].id);
    expect(events).toEqual(['players:blob:a.zip/a.zip.jpg', 'media:a.zip.jpg']);
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['b.zip']);
  });

  it('parses again with another date order, keeping id, title, media and position', async () => {
    const { library, events } = await withChats(['a.zip', 'b.zip']);
    const before = library.chats[0];
    await library.setDateOrder(before.id, 'DMY' satisfies DateOrder);
    const after = library.chats[0];
    expect(after).not.toBe(before);
    expect(after).toMatchObject({ id: before.id, title: before.title, cloud: null, dateOrder: 'DMY' });
    expect(after.mediaMap).toBe(before.mediaMap);
    expect(after.parsed.messages.map((m) => m.text)).toEqual(['uno/DMY', 'dos/DMY']);
    expect(library.chats[1].fileName).toBe('b.zip');
    expect(events).toEqual([]);
  });

  it('keeps the last order asked while parses are under way, and drops a parse whose chat was closed', async () => {
    liveHandles.clear();
    const { library } = await withChats(['a.zip', 'b.zip']);
    const [a, b] = library.chats;
    const first = library.setDateOrder(a.id, 'DMY');
    const last = library.setDateOrder(a.id, 'MDY');
    const closed = library.setDateOrder(b.id, 'DMY');
    // Shown in the chat's place while its parse is under way.
    expect(library.state.pendingDateOrders).toEqual({ [a.id]: 'MDY', [b.id]: 'DMY' });
    library.removeChat(b.id);
    expect(library.state.pendingDateOrders).toEqual({ [a.id]: 'MDY' });
    await Promise.all([first, last, closed]);
    expect(library.state.pendingDateOrders).toEqual({});
    expect(library.chats.map((chat) => [chat.id, chat.dateOrder])).toEqual([[a.id, 'MDY']]);
    expect(library.chats[0].parsed.messages.map((m) => m.text)).toEqual(['uno/MDY', 'dos/MDY']);
    await flush();
    // The open chat's handle alone: the superseded parse and the closed chat's went at once.
    expect(liveHandles.size).toBe(1);
  });

  it('prepares a new index only once the chat is painted, after an import and after a re-parse', async () => {
    const painted: (() => void)[] = [];
    const prepared: string[] = [];
    const parse: Parse = (text, order) => {
      const result = fakeParse(text, order);
      return { ...result, searchIndex: { ...result.searchIndex, prepare: () => prepared.push(order ?? 'auto') } };
    };
    const { library, finish } = setup({ afterPaint: (task) => painted.push(task) }, parse);
    library.addFiles([fakeFile('a.zip')]);
    await finish('a.zip', 'uno');
    await library.setDateOrder(library.chats[0].id, 'DMY');
    expect(prepared).toEqual([]);
    for (const task of painted) task();
    expect(prepared).toEqual(['auto', 'DMY']);
  });

  it('keeps exactly one live chat handle per open chat through re-parses, closes and the end', async () => {
    liveHandles.clear();
    const { library, finish } = await withChats(['a.zip', 'b.zip']);
    expect(liveHandles.size).toBe(2);
    const first = library.chats[0];
    await library.setDateOrder(first.id, 'DMY');
    await library.setDateOrder(first.id, 'MDY');
    // The replaced handles go once the new record has been painted.
    expect(liveHandles.size).toBe(4);
    await flush();
    expect(liveHandles.size).toBe(2);
    expect(() => first.searchIndex.find('uno')).toThrow();
    expect(Array.from(library.chats[0].searchIndex.find('uno'))).toEqual([0]);
    library.removeChat(first.id);
    expect(liveHandles.size).toBe(1);
    library.addFiles([fakeFile('vacio.zip')]);
    await finish('vacio.zip', '');
    expect(liveHandles.size).toBe(1);
    library.dispose();
    expect(liveHandles.size).toBe(0);
  });

  it('releases everything when it ends, including an import still in flight', async () => {
    const { library, events, finish } = await withChats(['a.zip', 'b.zip']);
    library.addFiles([fakeFile('c.zip')]);
    await flush();
    library.dispose();
    expect(events).toEqual([
      'players:blob:a.zip/a.zip.jpg',
      'media:a.zip.jpg',
      'players:blob:b.zip/b.zip.jpg',
      'media:b.zip.jpg',
    ]);
    await finish('c.zip', 'hola', ['c.jpg']);
    expect(events.at(-1)).toBe('media:c.jpg');
    expect(library.chats).toEqual([]);
  });

  it('tells subscribers about every change with a fresh state object', async () => {
    const { library } = await withChats(['a.zip']);
    const seen: unknown[] = [];
    const unsubscribe = library.subscribe(() => seen.push(library.state));
    await library.setDateOrder(library.chats[0].id, 'DMY');
    library.clearError();
    unsubscribe();
    library.removeChat(library.chats[0].id);
    // The order asked, the chat parsed in it, the error cleared.
    expect(seen).toHaveLength(3);
    expect(new Set(seen).size).toBe(3);
  });
});

describe('ChatLibrary and the engine', () => {
  const tooLarge: Parse = (text, order) => {
    if (text.length > 4) throw new EngineMemoryError(text.length);
    return fakeParse(text, order);
  };

  it('fails a chat too large for the engine naming its file, releases its media and goes on', async () => {
    const { library, events, finish } = setup({}, tooLarge);
    library.addFiles([fakeFile('enorme.zip'), fakeFile('chico.zip')]);
    await finish('enorme.zip', 'uno\ndos', ['IMG-1.jpg']);
    await finish('chico.zip', 'hola');
    expect(library.error).toBe('«enorme.zip» es demasiado grande para abrirlo');
    expect(events).toEqual(['media:IMG-1.jpg']);
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['chico.zip']);
  });

  it('fails a chat whose text the reader refuses as too large with the same message', async () => {
    const { library, reads, finish } = setup();
    library.addFiles([fakeFile('enorme.zip'), fakeFile('chico.zip')]);
    await vi.waitFor(() => expect(reads.has('enorme.zip')).toBe(true));
    reads.get('enorme.zip')!.reject(new EngineMemoryError(3e9));
    await finish('chico.zip', 'hola');
    expect(library.error).toBe('«enorme.zip» es demasiado grande para abrirlo');
    expect(library.chats.map((chat) => chat.fileName)).toEqual(['chico.zip']);
  });

  it('parses the chat text source in each order asked and never decodes it for that', async () => {
    const orders: (DateOrder | undefined)[] = [];
    const { library, finish } = setup({}, (text, order) => (orders.push(order), fakeParse(text, order)));
    library.addFiles([fakeFile('a.zip')]);
    await finish('a.zip', 'uno\ndos');
    const decode = vi.spyOn(library.chats[0].chatText, 'decode');
    await library.setDateOrder(library.chats[0].id, 'DMY');
    expect(orders).toEqual([undefined, 'DMY']);
    expect(decode).not.toHaveBeenCalled();
  });

  it('keeps a chat as it was when parsing it in another order runs out of engine memory', async () => {
    let fail = false;
    const { library, finish } = setup({}, (text, order) => (fail ? tooLarge('12345', order) : tooLarge(text, order)));
    library.addFiles([fakeFile('a.zip')]);
    await finish('a.zip', 'uno');
    const before = library.chats[0];
    fail = true;
    await library.setDateOrder(before.id, 'DMY');
    expect(library.chats[0]).toBe(before);
    expect(library.state.pendingDateOrders).toEqual({});
    expect(library.error).toBe('«a.zip» es demasiado grande para abrirlo');
  });
});

describe('isZipFile', () => {
  it.each([
    ['chat.zip', '', true],
    ['CHAT.ZIP', '', true],
    ['chat', 'application/x-zip-compressed', true],
    ['chat', 'application/zip', true],
    ['chat.zip.txt', 'text/plain', false],
    ['notas.txt', '', false],
    ['chat', 'application/zip; charset=binary', false],
  ])('%s with type "%s" → %s', (name, type, expected) => {
    expect(isZipFile({ name, type })).toBe(expected);
  });
});

describe('deriveChatTitle', () => {
  it.each([
    ['Chat de WhatsApp con Ana Pérez.txt', 'x.zip', 'Ana Pérez'],
    ['WhatsApp Chat with Bob.TXT', 'x.zip', 'Bob'],
    ['_chat.txt', 'WhatsApp Chat - Familia.zip', 'WhatsApp Chat - Familia'],
    ['_CHAT.txt', 'export.ZIP', 'export'],
    ['chat.txt', 'export', 'export'],
    ['notas.txt', 'x.zip', 'notas'],
    ['Chat de WhatsApp con.txt', 'x.zip', 'Chat de WhatsApp con'],
    ['chat de whatsapp con  Los Pibes.txt', 'x.zip', 'Los Pibes'],
    // The name after the phrase never runs across a line terminator (LF, CR, U+2028, U+2029).
    ['Chat de WhatsApp con Ana\nPérez.txt', 'x.zip', 'Chat de WhatsApp con Ana\nPérez'],
    ['Chat de WhatsApp con Ana\rPérez.txt', 'x.zip', 'Chat de WhatsApp con Ana\rPérez'],
    ['Chat de WhatsApp con Ana\u2028Pérez.txt', 'x.zip', 'Chat de WhatsApp con Ana\u2028Pérez'],
    ['WhatsApp Chat with Bob\u2029.txt', 'x.zip', 'WhatsApp Chat with Bob\u2029'],
    // A line terminator is white space, so one may stand before the name.
    ['Chat de WhatsApp con\u2028Ana.txt', 'x.zip', 'Ana'],
  ])('%j in %s → %j', (txtFileName, fileName, expected) => {
    expect(deriveChatTitle(txtFileName, fileName)).toBe(expected);
  });
});
