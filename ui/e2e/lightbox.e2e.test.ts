// The chat's lightbox in Chromium against the built page, on the demo chat's three photos: the arrows and keys
// step through them in message order with each one's sender and time, and "Guardar" saves under the file's name.
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEMO_ZIP, openApp, pickZips, useBuiltPage } from './support/suite';

const SHOTS = fileURLToPath(new URL('../../build/e2e-screenshots/', import.meta.url));
const PHOTOS = ['IMG-20240314-WA0001.jpg', 'IMG-20240315-WA0003.png', 'IMG-20240318-WA0010.jpg'];

const { server, newPage } = useBuiltPage();
let page: Page;

const dialog = () => page.getByRole('dialog');
/** The photo shown: its name, whether its picture loaded, and the line with its sender and time. */
const shown = async () => ({
  name: await dialog().getAttribute('aria-label'),
  loaded: await dialog()
    .locator('img')
    .evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0),
  detail: await page.textContent('.lightbox-detail'),
});

describe('the lightbox', () => {
  it("steps through the chat's photos by its arrows and the arrow keys, and saves the one shown", async () => {
    page = await newPage({ viewport: { width: 1280, height: 840 } });
    await openApp(page, server.url);
    await pickZips(page, [DEMO_ZIP]);
    await page.waitForSelector('.msg-row');
    await page.getByRole('button', { name: 'Archivos del chat' }).click();
    await page.getByRole('button', { name: `Ver ${PHOTOS[1]}` }).click();
    await dialog().waitFor();

    const at = async (name: string) => {
      await expect.poll(async () => (await shown()).name).toBe(name);
      await expect.poll(async () => (await shown()).loaded).toBe(true);
      expect((await shown()).detail).toMatch(/^\S.* · \d\d\/\d\d\/24 \d\d:\d\d$/);
    };
    await at(PHOTOS[1]);
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: `${SHOTS}lightbox-light.png` });
    await dialog().getByRole('button', { name: 'Foto siguiente' }).click();
    await at(PHOTOS[2]);
    expect(await dialog().getByRole('button', { name: 'Foto siguiente' }).count()).toBe(0);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await at(PHOTOS[0]);
    expect(await dialog().getByRole('button', { name: 'Foto anterior' }).count()).toBe(0);
    await dialog().getByRole('button', { name: 'Foto siguiente' }).click();
    await at(PHOTOS[1]);

    const [download] = await Promise.all([
      page.waitForEvent('download'),
      dialog().getByRole('link', { name: 'Guardar' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe(PHOTOS[1]);
    // Saving leaves the lightbox open.
    expect(await dialog().count()).toBe(1);
    await page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'detached' });
    await page.close();
  });
});
