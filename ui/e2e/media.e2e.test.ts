// Attachments in Chromium on generated archives with every media kind: the views, the lightbox, and voice notes
// that play on across chat switches and stop when their chat is closed.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { LONG_MEDIA_CHAT, longMediaChatArchive } from '../../scripts/fixtures/longMediaChat.mjs';
import { MEDIA_CHAT, OTHER_CHAT, mediaChatArchives } from '../../scripts/fixtures/mediaChats.mjs';
import { openApp, pickZips, useBuiltPage } from './support/suite';

const ARCHIVES = mediaChatArchives();

const { server, newPage } = useBuiltPage();
let page: Page;

/** The page with both chats imported and "Medios" on screen; a tall window, so every row of it is rendered. */
async function openWithChats(): Promise<Page> {
  page = await newPage({ viewport: { width: 1280, height: 2400 } });
  // Players live outside the document; keep a handle on each so the test can see their state.
  await page.addInitScript(() => {
    const made: HTMLAudioElement[] = [];
    (window as unknown as { players: HTMLAudioElement[] }).players = made;
    const Native = window.Audio;
    window.Audio = function (src?: string) {
      const audio = new Native(src);
      made.push(audio);
      return audio;
    } as unknown as typeof Audio;
  });
  await openApp(page, server.url);
  await pickZips(page, ARCHIVES);
  await page.waitForFunction(
    () => document.querySelectorAll('.chat-item').length === 2 && !document.querySelector('.sidebar-job'),
  );
  await selectChat(MEDIA_CHAT.title);
  return page;
}

async function selectChat(title: string) {
  await page.locator('.chat-item-title', { hasText: title }).click();
  await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, title);
}

/** State of the players made so far, in order of creation: the file name of the source, paused, position. */
function players() {
  return page.evaluate(() =>
    (window as unknown as { players: HTMLAudioElement[] }).players.map((audio) => ({
      src: audio.getAttribute('src'),
      paused: audio.paused,
      time: audio.currentTime,
      preload: audio.preload,
    })),
  );
}

const voiceBubble = () => page.locator('.att-audio', { has: page.getByText('🎤 Nota de voz') });

describe('attachments in Chromium', () => {
  it('shows every kind with its view and roles', async () => {
    await openWithChats();
    expect(await page.$$eval('.att-audio .att-label', (els) => els.map((el) => el.textContent))).toEqual([
      '🎤 Nota de voz',
      '🎵 Audio',
      '🎵 Audio',
    ]);
    // Players made only for the audio bubbles shown (here and, before, in the other chat), fetching metadata only:
    // the voice notes nothing at all, their length read from the file's last page.
    await expect
      .poll(async () => (await players()).map((p) => p.preload).sort())
      .toEqual(['metadata', 'metadata', 'none', 'none']);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.ap-times > :last-child')].every((el) => el.textContent !== '0:00'),
    );
    expect(await page.$$eval('.ap-times > :last-child', (els) => els.map((el) => el.textContent))).toEqual([
      '0:40',
      '0:05',
      '0:03',
    ]);
    expect(
      await page.$$eval('.audio-player', (els) => els.map((el) => [...el.children].map((c) => c.className))),
    ).toEqual(Array(3).fill(['ap-toggle', 'ap-body', 'ap-rate']));

    const video = page.locator('video.att-video');
    expect(await video.evaluate((v: HTMLVideoElement) => [v.controls, v.preload])).toEqual([true, 'metadata']);

    for (const [name, width] of [
      ['IMG-20240314-WA0005.jpg', 480],
      ['IMG-20240314-WA0006.webp', 320],
    ] as const) {
      const button = page.getByRole('button', { name: `Ver ${name}` });
      expect(await button.getAttribute('class')).toBe('att-image');
      await page.waitForFunction(
        (n) => (document.querySelector(`img[alt="${n}"]`) as HTMLImageElement)?.naturalWidth > 0,
        name,
      );
      expect(await button.locator('img').evaluate((img: HTMLImageElement) => [img.naturalWidth, img.loading])).toEqual([
        width,
        'lazy',
      ]);
    }

    await page.waitForSelector('.contact-stack');
    expect(await page.textContent('.contact-name')).toBe('Tío Rubén');
    expect(await page.textContent('.contact-org')).toBe('Parrilla Don Rubén');
    expect(await page.$$eval('.contact-line', (els) => els.map((a) => a.getAttribute('href')))).toEqual([
      'tel:+5491155550101',
      'tel:+541144440102',
      'mailto:ruben@ejemplo.com.ar',
    ]);
    expect(await page.getAttribute('.contact-save', 'download')).toBe('Tío Rubén.vcf');

    // A vCard without a complete card and a PDF: links that save under the attachment's name.
    expect(await page.$$eval('a.att-doc', (els) => els.map((a) => a.getAttribute('download')))).toEqual([
      'NADIE.VCF',
      'Presupuesto asado.pdf',
    ]);
    expect(await page.textContent('.attachment-missing')).toBe(
      'Adjunto no incluido en el exportIMG-20240314-WA0009.jpg',
    );
  });

  it('opens a picture in the lightbox and closes it by Escape, backdrop, caption and button, not by the picture', async () => {
    await openWithChats();
    const name = 'IMG-20240314-WA0005.jpg';
    const dialog = page.getByRole('dialog', { name });
    const openIt = async () => {
      await page.getByRole('button', { name: `Ver ${name}` }).click();
      await dialog.waitFor();
    };
    await openIt();
    await dialog.getByRole('img', { name }).click();
    expect(await dialog.isVisible()).toBe(true);
    expect(await page.textContent('.lightbox-name')).toBe(name);

    const closers: (() => Promise<void>)[] = [
      () => page.keyboard.press('Escape'),
      () => page.mouse.click(20, 20), // the dark backdrop
      () => page.locator('.lightbox-name').click(),
      () => dialog.getByRole('button', { name: 'Cerrar' }).click(),
    ];
    for (const close of closers) {
      if (!(await dialog.isVisible())) await openIt();
      await close();
      await dialog.waitFor({ state: 'detached' });
    }
  });

  it('keeps a voice note playing across chat switches, pauses it for another, and stops it when its chat closes', async () => {
    await openWithChats();
    await voiceBubble().getByRole('button', { name: 'Reproducir' }).click();
    await voiceBubble().getByRole('button', { name: 'Pausar' }).waitFor();
    await voiceBubble().getByRole('button', { name: 'Velocidad 1×' }).click();
    const mine = (await players()).findIndex((p) => !p.paused);
    const timeOf = (i: number) =>
      page.evaluate((i) => (window as unknown as { players: HTMLAudioElement[] }).players[i].currentTime, i);
    await expect.poll(() => timeOf(mine)).toBeGreaterThan(0.3);

    await selectChat(OTHER_CHAT.title);
    const before = await timeOf(mine);
    await expect.poll(() => timeOf(mine)).toBeGreaterThan(before + 0.3);
    expect((await players())[mine].paused).toBe(false);

    // Back in its chat, a new view shows the live state: pause icon, position and the chosen speed.
    await selectChat(MEDIA_CHAT.title);
    await voiceBubble().getByRole('button', { name: 'Pausar' }).waitFor();
    expect(await voiceBubble().locator('.ap-rate').textContent()).toBe('1.5×');
    // Whole seconds: the position may still read 0:00 for a moment after coming back.
    await expect.poll(() => voiceBubble().locator('.ap-times > :first-child').textContent()).not.toBe('0:00');

    // Starting the other chat's voice note pauses this one.
    await selectChat(OTHER_CHAT.title);
    await voiceBubble().getByRole('button', { name: 'Reproducir' }).click();
    await voiceBubble().getByRole('button', { name: 'Pausar' }).waitFor();
    const other = (await players()).findIndex((p) => !p.paused);
    expect(other).not.toBe(mine);
    expect((await players())[mine].paused).toBe(true);
    await page
      .locator('.chat-item', { hasText: OTHER_CHAT.title })
      .getByRole('button', { name: `Cerrar ${OTHER_CHAT.title}` })
      .click();
    await page.waitForFunction(() => document.querySelectorAll('.chat-item').length === 1);
    const after = await players();
    expect(after[other]).toMatchObject({ paused: true, src: null });
  });
});

describe('media read when shown', () => {
  it('loads a photo, a video and a voice note only once scrolled into view, and lets them go when the chat closes', async () => {
    const archive = longMediaChatArchive();
    page = await newPage({ viewport: { width: 1280, height: 800 } });
    // Every object address the page makes and lets go of, with the size and type of what it holds.
    await page.addInitScript(() => {
      const made: { url: string; size: number; type: string }[] = [];
      const revoked: string[] = [];
      Object.assign(window, { made, revoked });
      const create = URL.createObjectURL.bind(URL);
      const revoke = URL.revokeObjectURL.bind(URL);
      URL.createObjectURL = (blob: Blob | MediaSource) => {
        const url = create(blob);
        if (blob instanceof Blob) made.push({ url, size: blob.size, type: blob.type });
        return url;
      };
      URL.revokeObjectURL = (url: string) => {
        revoked.push(url);
        revoke(url);
      };
    });
    await openApp(page, server.url);
    await pickZips(page, [archive]);
    await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, LONG_MEDIA_CHAT.title);
    const madeForMedia = () =>
      page.evaluate((sizes) => {
        const { made } = window as unknown as { made: { url: string; size: number; type: string }[] };
        return made.filter((m) => sizes.includes(m.size)).map(({ size, type }) => ({ size, type }));
      }, Object.values(archive.sizes));

    // Opened at its end, far below the attachments: nothing of them is shown, opened or read.
    await page.waitForSelector('.bubble');
    expect(await page.locator('.att-image, .att-video, .att-audio').count()).toBe(0);
    expect(await madeForMedia()).toEqual([]);

    await page.evaluate(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTo(0, 0));
    const photo = page.getByRole('button', { name: `Ver ${LONG_MEDIA_CHAT.photo}` });
    await photo.waitFor();
    await page.waitForFunction(
      (name) => (document.querySelector(`img[alt="${name}"]`) as HTMLImageElement)?.naturalWidth > 0,
      LONG_MEDIA_CHAT.photo,
    );
    await page.waitForFunction(() => (document.querySelector('video.att-video') as HTMLVideoElement)?.readyState >= 1);
    expect(
      await page.locator('video.att-video').evaluate((v: HTMLVideoElement) => [v.videoWidth, Math.round(v.duration)]),
    ).toEqual([240, 3]);
    const voice = page.locator('.att-audio', { has: page.getByText('🎤 Nota de voz') });
    await expect.poll(() => voice.locator('.ap-times > :last-child').textContent()).toBe('0:04');
    // Each entry was opened once: the stored photo and video as slices of the archive, the voice note inflated.
    expect(await madeForMedia()).toEqual([
      { size: archive.sizes.photo, type: 'image/jpeg' },
      { size: archive.sizes.video, type: 'video/mp4' },
      { size: archive.sizes.voiceNote, type: 'audio/ogg' },
    ]);

    // The video seeks within its slice of the archive.
    await page.locator('video.att-video').evaluate(
      (v: HTMLVideoElement) =>
        new Promise<void>((resolve) => {
          v.addEventListener('seeked', () => resolve(), { once: true });
          v.currentTime = 2;
        }),
    );

    const urls = await page.evaluate(
      (sizes) =>
        (window as unknown as { made: { url: string; size: number }[] }).made
          .filter((m) => sizes.includes(m.size))
          .map((m) => m.url),
      Object.values(archive.sizes),
    );
    await page.getByRole('button', { name: `Cerrar ${LONG_MEDIA_CHAT.title}` }).click();
    await page.waitForFunction(() => document.querySelectorAll('.chat-item').length === 0);
    const released = await page.evaluate(async (mediaUrls) => {
      const { revoked } = window as unknown as { revoked: string[] };
      const readable = await Promise.all(
        mediaUrls.map((url) =>
          fetch(url).then(
            () => url,
            () => null,
          ),
        ),
      );
      return { notRevoked: mediaUrls.filter((url) => !revoked.includes(url)), readable: readable.filter(Boolean) };
    }, urls);
    expect(released).toEqual({ notRevoked: [], readable: [] });
  });
});
