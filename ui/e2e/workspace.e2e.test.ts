// The workspace in Chromium against the built page: several archives dropped at once, failures, closing chats,
// the narrow drawer and both appearances. Every request the page makes must stay on its own origin.
import { mkdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ARCHIVE_NAMES, groupArchiveEntries, makeMedia } from '../../scripts/fixtures/generate.mjs';
import { buildZip } from '../../scripts/fixtures/zip.mjs';
import { openApp, useBuiltPage } from './support/suite';

const SHOTS = fileURLToPath(new URL('../../build/e2e-screenshots/', import.meta.url));
const DEMO = readFileSync(fileURLToPath(new URL('../../samples/demo-export.zip', import.meta.url)));

interface DropFile {
  name: string;
  type: string;
  base64: string;
}

const file = (name: string, bytes: Uint8Array, type = 'application/zip'): DropFile => ({
  name,
  type,
  base64: Buffer.from(bytes).toString('base64'),
});

const media = makeMedia();
/** The demo chat, the same group in the other header layout, and a short chat between two people. */
const ARCHIVES = [
  file('demo-export.zip', DEMO),
  file(ARCHIVE_NAMES.bracket, buildZip(groupArchiveEntries('bracket', media))),
  file(
    'Chat de WhatsApp con Ana Pérez.zip',
    buildZip([
      {
        name: 'Chat de WhatsApp con Ana Pérez.txt',
        data: '14/3/24, 09:05 - Ana Pérez: hola\n14/3/24, 09:06 - Vos: ¿todo bien?\n14/3/24, 09:07 - Ana Pérez: sí\n',
      },
    ]),
  ),
];
const TITLES = ['Asado del Sábado', 'WhatsApp Chat - Asado del Sábado', 'Ana Pérez'];
const NOT_ZIP = file('notas.txt', new TextEncoder().encode('no soy un zip'), 'text/plain');
const DAMAGED = file('cortado.zip', DEMO.subarray(0, 4000));

const { server, newPage } = useBuiltPage();
let page: Page;
let requests: string[] = [];

beforeAll(() => {
  mkdirSync(SHOTS, { recursive: true });
});

afterEach(() => {
  const foreign = requests.filter(
    (url) => !url.startsWith(`${server.url}/`) && !url.startsWith('blob:') && !url.startsWith('data:'),
  );
  expect(foreign).toEqual([]);
});

async function open(width = 1280, height = 840, colorScheme: 'light' | 'dark' = 'light'): Promise<Page> {
  page = await newPage({ viewport: { width, height }, colorScheme });
  requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await openApp(page, server.url);
  return page;
}

/**
 * Drags `files` over `selector` as a browser does (enter, over) and, unless `drop` is false, drops them there.
 * The DataTransfer holds real File objects made from the bytes.
 */
function drag(selector: string, files: DropFile[], { drop = true } = {}) {
  return page.evaluate(
    ({ selector, files, drop }) => {
      const data = new DataTransfer();
      for (const f of files) {
        const bytes = Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0));
        data.items.add(new File([bytes], f.name, { type: f.type }));
      }
      const target = document.querySelector(selector)!;
      const fire = (type: string) =>
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
      fire('dragenter');
      fire('dragover');
      if (drop) fire('drop');
    },
    { selector, files, drop },
  );
}

/** Records, from now on, every distinct state of the import display, to see states that pass quickly. */
function watchImportDisplay() {
  return page.evaluate(() => {
    const seen: string[] = [];
    const text = (selector: string) => document.querySelector(selector)?.textContent ?? '';
    const record = () => {
      const state = document.querySelector('.drop-screen')
        ? `drop: ${text('.dropzone .load-name')} | ${text('.dropzone .load-label')}`
        : `workspace: ${text('.sidebar-job .load-name')} | ${text('.sidebar-job .load-label')} | ${text('.chat-id h2')}`;
      if (seen[seen.length - 1] !== state) seen.push(state);
    };
    new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
    (window as unknown as { importStates: string[] }).importStates = seen;
  });
}

const rowTitles = () => page.$$eval('.chat-item-title', (els) => els.map((el) => el.textContent));
const row = (title: string) => page.locator('.chat-item').filter({ has: page.getByText(title, { exact: true }) });
const activeTitle = () => page.textContent('.chat-item.active .chat-item-title');

async function importAll() {
  await drag('.dropzone', ARCHIVES);
  await page.waitForFunction(
    (n) => document.querySelectorAll('.chat-item').length === n && !document.querySelector('.sidebar-job'),
    TITLES.length,
  );
}

describe('the workspace in Chromium', () => {
  it('imports several dropped archives one after another: first job on the drop screen, the rest in the sidebar', async () => {
    await open();
    await drag('.dropzone', ARCHIVES, { drop: false });
    expect(await page.getAttribute('.dropzone', 'class')).toBe('dropzone over');
    expect(await page.textContent('.drop-title')).toBe('Soltalos acá');
    await page.screenshot({ path: `${SHOTS}drop-screen-dragging-light.png` });

    await watchImportDisplay();
    await page.evaluate(() => {
      const zone = document.querySelector('.dropzone')!;
      // End the drag that entered above; importAll drags the files in again and drops them.
      zone.dispatchEvent(new DragEvent('dragleave', { bubbles: true }));
    });
    await importAll();

    const states = await page.evaluate(() => (window as unknown as { importStates: string[] }).importStates);
    const firstJob = states.findIndex((s) => s.startsWith('drop: demo-export.zip | ') && s.endsWith(' · 2 en cola'));
    const queued = states.findIndex((s) => s === `workspace: ${ARCHIVE_NAMES.bracket} | 1 en cola | ${TITLES[0]}`);
    expect(firstJob, states.join('\n')).toBeGreaterThanOrEqual(0);
    expect(queued, states.join('\n')).toBeGreaterThan(firstJob);
    // Media are read when shown, so an import reports no media progress: its bar slides until the chat is ready.
    expect(states).toContain('drop: demo-export.zip | Leyendo el zip… · 2 en cola');

    expect(await rowTitles()).toEqual(TITLES);
    expect(await activeTitle()).toBe(TITLES[2]);
    expect(await page.textContent('.chat-item.active .chat-item-sub')).toBe('3 mensajes · 2 participantes');
    expect(await page.$('.drop-overlay')).toBeNull();
  });

  it('shows failures on the drop screen without, and in the sidebar with, a close button', async () => {
    await open();
    await drag('.dropzone', [NOT_ZIP, DAMAGED]);
    const dropError = await page.waitForSelector('.drop-error');
    const message = (await dropError.textContent())!;
    expect(message).toMatch(/^⚠️ «notas\.txt» no es un \.zip · No pude leer el \.zip \(¿está dañado\?\): ./);
    expect(await dropError.$('button')).toBeNull();
    await page.screenshot({ path: `${SHOTS}drop-screen-error-light.png` });

    await drag('.dropzone', [ARCHIVES[2]]);
    await page.waitForSelector('.chat-item');
    expect(await page.$('.sidebar-error')).toBeNull();

    await drag('.chat-item', [DAMAGED, NOT_ZIP]);
    const alert = await page.waitForSelector('.sidebar-error[role=alert]');
    expect(await alert.textContent()).toMatch(
      /^⚠️ No pude leer el \.zip \(¿está dañado\?\): .+ · «notas\.txt» no es un \.zip✕$/,
    );
    await page.screenshot({ path: `${SHOTS}workspace-error-light.png` });
    await page.getByRole('button', { name: 'Cerrar aviso' }).click();
    expect(await page.$('.sidebar-error')).toBeNull();
    expect(await rowTitles()).toEqual([TITLES[2]]);
  });

  it('puts the open chat on screen when its archive is dropped again, and says so', async () => {
    await open();
    await importAll();
    await row(TITLES[0]).click();
    await drag('.chat-item', [ARCHIVES[2]]);
    const notice = await page.waitForSelector('.sidebar-error');
    expect(await notice.textContent()).toBe(`⚠️ «${ARCHIVES[2].name}» ya está abierto✕`);
    expect(await rowTitles()).toEqual(TITLES);
    expect(await activeTitle()).toBe(TITLES[2]);
    expect(await page.textContent('.chat-id h2')).toBe(TITLES[2]);

    // Search across chats lists the chat, and its message, once.
    await page.fill('.sidebar-search input', '¿todo bien?');
    await page.waitForSelector('.hit-row');
    const groups = await page.$$eval('.global-chat-group', (els) =>
      els.map((el) => [el.querySelector('h4')!.textContent, el.querySelectorAll('.hit-row').length]),
    );
    expect(groups.filter(([title]) => title === TITLES[2])).toEqual([[TITLES[2], 1]]);
  });

  it('ignores dragged text: no overlay, nothing added', async () => {
    await open();
    await drag('.dropzone', [ARCHIVES[2]]);
    await page.waitForSelector('.chat-item');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'https://example.com/chat.zip');
      data.setData('text/uri-list', 'https://example.com/chat.zip');
      const target = document.querySelector('.app')!;
      for (const type of ['dragenter', 'dragover'])
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    expect(await page.$('.drop-overlay')).toBeNull();
    const dropped = await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'hola');
      const event = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
      document.querySelector('.app')!.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(dropped).toBe(true);
    await page.waitForTimeout(200);
    expect(await rowTitles()).toEqual([TITLES[2]]);
    expect(await page.$('.sidebar-job')).toBeNull();
  });

  it('shows the last imported chat after closing the one on screen, and the drop screen after the last', async () => {
    await open();
    await importAll();
    await row(TITLES[0]).click();
    expect(await activeTitle()).toBe(TITLES[0]);
    expect(await page.textContent('.chat-id h2')).toBe(TITLES[0]);

    // The close button is invisible until its row is hovered, and clicking it never selects the row.
    await page.getByRole('button', { name: `Cerrar ${TITLES[1]}` }).click();
    expect(await rowTitles()).toEqual([TITLES[0], TITLES[2]]);
    expect(await activeTitle()).toBe(TITLES[0]);

    await page.getByRole('button', { name: `Cerrar ${TITLES[0]}` }).click();
    expect(await activeTitle()).toBe(TITLES[2]);
    expect(await page.textContent('.chat-id h2')).toBe(TITLES[2]);

    await page.getByRole('button', { name: `Cerrar ${TITLES[2]}` }).click();
    await page.waitForSelector('.drop-screen');
    expect(await page.textContent('.drop-title')).toBe('Arrastrá los .zip exportados de WhatsApp');
  });

  it('at width 820 keeps the sidebar as a drawer that Cmd+K opens and a row choice closes', async () => {
    await open(820, 840);
    await importAll();
    const sidebarLeft = async () => (await page.locator('.sidebar').boundingBox())!.x;
    expect(await sidebarLeft()).toBeLessThan(-300);
    expect(await page.isVisible('.sidebar-toggle')).toBe(true);

    await page.keyboard.press('Meta+k');
    await page.waitForFunction(() => document.querySelector('.sidebar')!.getBoundingClientRect().x === 0);
    await page.screenshot({ path: `${SHOTS}drawer-open-light.png` });
    await row(TITLES[0]).click();
    await page.waitForFunction(() => document.querySelector('.sidebar')!.getBoundingClientRect().right <= 0);
    expect(await page.textContent('.chat-id h2')).toBe(TITLES[0]);

    await page.keyboard.press('Control+K');
    expect(await page.getAttribute('.sidebar', 'class')).toBe('sidebar open');
  });

  for (const scheme of ['light', 'dark'] as const) {
    it(`draws the drop screen, the workspace and the drag overlay in the ${scheme} appearance`, async () => {
      await open(1280, 840, scheme);
      // Let the credit finish fading in.
      await page.waitForTimeout(1400);
      await page.screenshot({ path: `${SHOTS}drop-screen-${scheme}.png` });
      const logo = await page.$eval(`.credits-logo.on-${scheme}`, (img) => (img as HTMLImageElement).naturalWidth);
      expect(logo).toBeGreaterThan(0);
      expect(await page.isVisible(`.credits-logo.on-${scheme === 'light' ? 'dark' : 'light'}`)).toBe(false);

      await importAll();
      await page.screenshot({ path: `${SHOTS}workspace-${scheme}.png` });
      await drag('.chat-item', ARCHIVES, { drop: false });
      expect(await page.textContent('.drop-overlay')).toBe('Soltá los .zip para agregarlos');
      await page.screenshot({ path: `${SHOTS}workspace-dragging-${scheme}.png` });
      await page.evaluate(() =>
        document.querySelector('.chat-item')!.dispatchEvent(new DragEvent('dragleave', { bubbles: true })),
      );
      expect(await page.$('.drop-overlay')).toBeNull();
    });
  }
});
