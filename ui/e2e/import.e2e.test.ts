// Importing archives in Chromium: the demo archive picked as a File and dropped through the host's Range bridge.
import { readFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ATTACHMENTS, PEOPLE, groupChatText } from '../../scripts/fixtures/generate.mjs';
import { ZipBuilder, preparePayload } from '../../scripts/fixtures/zip.mjs';
import { buildHarness } from './harness/build';
import { useBuiltPage } from './support/suite';

const DEMO_PATH = fileURLToPath(new URL('../../samples/demo-export.zip', import.meta.url));
const DEMO_TEXT = groupChatText('dash');
const HEADER_LINE = /^\d{1,2}\/\d{1,2}\/\d{2}, \d{2}:\d{2} - /;

let harnessDir: string;

beforeAll(async () => {
  harnessDir = await buildHarness();
});

afterAll(async () => {
  if (harnessDir) await rm(harnessDir, { recursive: true, force: true });
});

const { server, newPage } = useBuiltPage(() => harnessDir);
let page: Page;

async function openHarness(): Promise<Page> {
  page = await newPage();
  await page.goto(`${server.url}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

/** Imports the files of the page's file input, or the bridged file given, and summarises the open chat. */
function importInPage(bridged?: { name: string; size: number; type: string; url: string }) {
  return page.evaluate(async (bridged) => {
    const library = new window.harness.ChatLibrary();
    (window as unknown as { library: unknown }).library = library;
    const input = document.getElementById('archivos') as HTMLInputElement;
    library.addFiles(bridged ? [bridged] : [...input.files!]);
    while (library.job !== null) await new Promise((resolve) => setTimeout(resolve, 20));
    const chat = library.chats[0];
    return {
      error: library.error,
      count: library.chats.length,
      activeIsChat: library.activeId === chat?.id,
      title: chat?.title,
      txtFileName: chat?.txtFileName,
      messages: chat?.parsed.messages.length,
      senders: chat ? [...chat.parsed.senders] : [],
      order: chat?.dateOrder,
      // Its fields read out here: the engine's messages make their text on first read, so a copy of the object
      // would leave it out.
      photo: ((m) => m && { type: m.type, sender: m.sender, text: m.text })(
        chat?.parsed.messages.find((m) => m.attachmentFileName === 'IMG-20240314-WA0001.jpg'),
      ),
      mediaKeys: chat ? [...chat.mediaMap.keys()] : [],
    };
  }, bridged);
}

describe('importing the demo archive in the built page', () => {
  it('yields the expected chat with media that load, and closing it revokes them', async () => {
    await openHarness();
    await page.setInputFiles('#archivos', DEMO_PATH);
    const summary = await importInPage();

    expect(summary).toMatchObject({
      error: null,
      count: 1,
      activeIsChat: true,
      title: 'Asado del Sábado',
      txtFileName: 'Chat de WhatsApp con Asado del Sábado.txt',
      order: 'DMY',
      messages: DEMO_TEXT.split('\n').filter((line) => HEADER_LINE.test(line)).length,
    });
    expect([...summary.senders].sort()).toEqual([...PEOPLE].sort());
    expect(summary.photo).toMatchObject({ type: 'image', sender: 'Caro', text: 'Así quedó la parrilla' });
    expect(summary.mediaKeys.sort()).toEqual(
      ATTACHMENTS.filter((a) => !a.missing)
        .map((a) => a.dash)
        .sort(),
    );

    const media = await page.evaluate(async () => {
      const library = (window as unknown as { library: InstanceType<typeof window.harness.ChatLibrary> }).library;
      const { mediaMap, id } = library.chats[0];
      const image = new Image();
      image.src = await mediaMap.get('IMG-20240314-WA0001.jpg')!.open();
      await image.decode();
      const voiceNote = await mediaMap.get('PTT-20240314-WA0002.opus')!.open();
      const audio = new Audio();
      audio.preload = 'metadata';
      const duration = await new Promise<number>((resolve, reject) => {
        audio.onloadedmetadata = () => resolve(audio.duration);
        audio.onerror = () => reject(new Error(`audio error ${audio.error?.code}`));
        audio.src = voiceNote;
      });
      const cardUrl = await mediaMap.get('Tío Rubén.vcf')!.open();
      const card = await (await fetch(cardUrl)).text();
      const cardType = (await (await fetch(cardUrl)).blob()).type;

      const urls = mediaMap.urls();
      library.removeChat(id);
      const stillLoading = await Promise.all(
        urls.map((url) =>
          fetch(url).then(
            () => url,
            () => null,
          ),
        ),
      );
      return {
        size: [image.naturalWidth, image.naturalHeight],
        duration,
        card: card.split('\r\n')[0],
        cardType,
        stillLoading: stillLoading.filter(Boolean),
        left: library.chats.length,
        activeId: library.activeId,
      };
    });
    expect(media.size).toEqual([480, 360]);
    expect(media.duration).toBeGreaterThan(3.5);
    expect(media.duration).toBeLessThan(4.5);
    expect(media.card).toBe('BEGIN:VCARD');
    expect(media.cardType).toBe('text/vcard');
    expect(media.stillLoading).toEqual([]);
    expect(media).toMatchObject({ left: 0, activeId: null });
    await page.close();
  });

  it('reads a bridged drop piece by piece through Range requests', async () => {
    await openHarness();
    const bytes = readFileSync(DEMO_PATH);
    const ranges: (string | undefined)[] = [];
    await page.route('**/puente/*', async (route) => {
      const range = route.request().headers()['range'];
      ranges.push(range);
      const match = /^bytes=(\d+)-(\d+)$/.exec(range ?? '');
      if (!match) return route.fulfill({ status: 200, body: bytes });
      const [from, to] = [Number(match[1]), Math.min(Number(match[2]), bytes.length - 1)];
      await route.fulfill({
        status: 206,
        headers: { 'Content-Range': `bytes ${from}-${to}/${bytes.length}`, 'Content-Type': 'application/zip' },
        body: bytes.subarray(from, to + 1),
      });
    });
    const summary = await importInPage({
      name: 'demo-export.zip',
      size: bytes.length,
      type: '',
      url: '/puente/abc123',
    });
    expect(summary).toMatchObject({ error: null, count: 1, title: 'Asado del Sábado' });
    expect(summary.mediaKeys).toHaveLength(10);
    expect(ranges.length).toBeGreaterThan(1);
    expect(ranges.every((range) => range !== undefined && range !== `bytes=0-${bytes.length - 1}`)).toBe(true);
    await page.close();
  });

  it('reports a cut archive with the Spanish message and keeps nothing', async () => {
    await openHarness();
    const bytes = readFileSync(DEMO_PATH).subarray(0, 4000);
    await page.setInputFiles('#archivos', { name: 'cortado.zip', mimeType: 'application/zip', buffer: bytes });
    const summary = await importInPage();
    expect(summary.count).toBe(0);
    expect(summary.error).toMatch(/^No pude leer el \.zip \(¿está dañado\?\): ./);
    await page.close();
  });

  it('opens a chat whose media entry holds damaged data, that entry left unread and nothing of it kept', async () => {
    await openHarness();
    const chunks: Buffer[] = [];
    const zip = new ZipBuilder((chunk) => chunks.push(chunk));
    zip.add('_chat.txt', '14/3/24, 10:15 - Ana: hola\n');
    zip.add('IMG-1.jpg', 'foto'.repeat(1000));
    const broken = preparePayload(Buffer.from('audio'.repeat(1000)));
    zip.addPrepared('PTT-1.opus', { ...broken, compressed: Buffer.alloc(broken.compressed.length, 0xff) });
    zip.finish();
    await page.setInputFiles('#archivos', { name: 'roto.zip', mimeType: '', buffer: Buffer.concat(chunks) });
    // Count references as the page makes and releases them.
    await page.evaluate(() => {
      const live = new Set<string>();
      const create = URL.createObjectURL.bind(URL);
      const revoke = URL.revokeObjectURL.bind(URL);
      URL.createObjectURL = (blob: Blob | MediaSource) => {
        const url = create(blob);
        live.add(url);
        return url;
      };
      URL.revokeObjectURL = (url: string) => {
        live.delete(url);
        revoke(url);
      };
      (window as unknown as { live: Set<string> }).live = live;
    });
    const summary = await importInPage();
    expect(summary).toMatchObject({ count: 1, error: null, mediaKeys: ['IMG-1.jpg', 'PTT-1.opus'] });
    const opened = await page.evaluate(async () => {
      const { library, live } = window as unknown as {
        library: InstanceType<typeof window.harness.ChatLibrary>;
        live: Set<string>;
      };
      const { mediaMap, id } = library.chats[0];
      const photo = await (await fetch(await mediaMap.get('IMG-1.jpg')!.open())).text();
      const note = await mediaMap
        .get('PTT-1.opus')!
        .open()
        .then(
          () => 'opened',
          () => 'unreadable',
        );
      const liveWhileOpen = live.size;
      library.removeChat(id);
      return { photo: photo.length, note, liveWhileOpen, liveAfterClose: live.size };
    });
    expect(opened).toEqual({ photo: 4000, note: 'unreadable', liveWhileOpen: 1, liveAfterClose: 0 });
    await page.close();
  });
});
