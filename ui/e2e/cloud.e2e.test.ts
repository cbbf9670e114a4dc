// The cloud library end to end: a page built with a sign-in client against the fake service in Chromium, and the
// shipped build, which must offer no sign-in and send nothing anywhere.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { buildZip, type ZipFixtureEntry } from '../../scripts/fixtures/zip.mjs';
import { ADMIN, ANA, startFakeCloud, type FakeAccount, type FakeCloud } from '../cloud/testing/fakeCloud';
import { formatBytes } from '../workspace/format';
import { DIST_DIR } from './support/browser';
import { appReady, pickZips, useBrowser, useDist, type Zip } from './support/suite';

const UI_DIR = fileURLToPath(new URL('..', import.meta.url));
const CLOUD_DIST = fileURLToPath(new URL('../../build/e2e-cloud/dist/', import.meta.url));
const SHOTS = fileURLToPath(new URL('../../build/e2e-screenshots/', import.meta.url));
const CLIENT_ID = 'charlario-e2e.apps.example';
const SESSION_KEY = 'charlario.session';

const CARLOS: FakeAccount = {
  credential: 'cred-carlos',
  sub: 'sub-carlos',
  name: 'Carlos',
  email: 'carlos@example.com',
  admin: false,
};

/** An export archive of `title` with `count` messages, and `padding` bytes of stored photo to make it large. */
function archive(title: string, count = 3, padding = 0): Buffer {
  const lines = Array.from(
    { length: count },
    (_, i) => `14/3/24, 09:${String(i % 60).padStart(2, '0')} - ${i % 2 ? 'Vos' : title}: mensaje ${i}`,
  );
  const entries: ZipFixtureEntry[] = [{ name: `Chat de WhatsApp con ${title}.txt`, data: `${lines.join('\n')}\n` }];
  if (padding > 0) entries.push({ name: 'IMG-20240314-WA0001.jpg', data: randomBytes(padding) });
  return buildZip(entries.map((entry) => ({ ...entry, method: 'store' as const })));
}

let fake: FakeCloud;
let page: Page;
let requests: string[] = [];

beforeAll(async () => {
  fake = await startFakeCloud({ accounts: [ANA, ADMIN, CARLOS] });
}, 180_000);

afterAll(async () => {
  await fake?.close();
});

const { newPage } = useBrowser();

async function openPage(origin: string): Promise<Page> {
  page = await newPage({ viewport: { width: 1280, height: 840 }, acceptDownloads: true });
  requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(`${origin}/`);
  return page;
}

const pick = (files: readonly Zip[]) => pickZips(page, files);
const texts = (selector: string) => page.$$eval(selector, (els) => els.map((el) => el.textContent));
const badges = () =>
  page.$$eval('.chat-item:not(.cloud)', (rows) =>
    rows.map((row) => row.querySelector('.sync-badge')?.textContent ?? ''),
  );
/** The button `label` of the admin table's chat row `row`. */
const action = (row: number, label: string) =>
  page.locator('.admin-actions').nth(row).getByRole('button', { name: label });
const cloudTitles = () => texts('.chat-item.cloud .chat-item-title');

async function signIn(account: FakeAccount) {
  await page.waitForSelector('.login-card .fake-signin');
  await page.evaluate(
    (credential) => ((window as unknown as { fakeSignInCredential: string }).fakeSignInCredential = credential),
    account.credential,
  );
  await page.click('.fake-signin');
  await page.waitForSelector('.account-bar');
}

/** Records every distinct list of badges from now on, to see states that pass quickly. */
function watchBadges() {
  return page.evaluate(() => {
    const seen: string[] = [];
    const record = () => {
      const state = [...document.querySelectorAll('.chat-item:not(.cloud)')]
        .map((row) => row.querySelector('.sync-badge')?.textContent ?? '')
        .join('|');
      if (seen[seen.length - 1] !== state) seen.push(state);
    };
    new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
    (window as unknown as { badgeStates: string[] }).badgeStates = seen;
  });
}
const badgeStates = () => page.evaluate(() => (window as unknown as { badgeStates: string[] }).badgeStates);

describe('a cloud build against the fake service', () => {
  beforeAll(async () => {
    // The build names the service and the provider script by address, so it is made for this run's fake.
    execFileSync('npx', ['vite', 'build', '--outDir', CLOUD_DIST, '--emptyOutDir', '--logLevel', 'warn'], {
      cwd: UI_DIR,
      stdio: 'inherit',
      env: {
        ...process.env,
        VITE_SIGNIN_CLIENT_ID: CLIENT_ID,
        VITE_CLOUD_API_BASE: fake.url,
        VITE_SIGNIN_SCRIPT: fake.providerScriptUrl,
      },
    });
  }, 180_000);

  const server = useDist(CLOUD_DIST);

  beforeEach(() => fake.reset());

  it('signs in, uploads imports one after another, and a 6 MiB archive in two slices', async () => {
    await openPage(server.url);
    await page.waitForSelector('.login-card .fake-signin');
    await page.screenshot({ path: `${SHOTS}cloud-login.png` });
    await signIn(ANA);
    expect(await page.evaluate(() => (window as unknown as { fakeSignInClientId: string }).fakeSignInClientId)).toBe(
      CLIENT_ID,
    );
    expect(await page.getAttribute('.account-bar', 'class')).toBe('account-bar floating');
    expect(await page.textContent('.drop-sub')).toContain(
      'Se guardan en tu nube para volver a abrirlos desde cualquier dispositivo.',
    );
    await page.screenshot({ path: `${SHOTS}cloud-drop-screen.png` });

    fake.delay('upload', 400);
    await watchBadges();
    await pick([
      { name: 'uno.zip', bytes: archive('Uno') },
      { name: 'dos.zip', bytes: archive('Dos') },
      { name: 'tres.zip', bytes: archive('Tres') },
    ]);
    await page.waitForFunction(
      () => [...document.querySelectorAll('.sync-badge')].filter((b) => b.textContent === '☁️').length === 3,
      null,
      { timeout: 20_000 },
    );
    const states = await badgeStates();
    expect(states).toContain('☁️|↑ 0%|↑ 0%');
    expect(states).toContain('☁️|☁️|↑ 0%');
    expect(states.at(-1)).toBe('☁️|☁️|☁️');
    expect(states.filter((state) => /↑ [1-9]/.test(state))).toEqual([]);
    const singles = fake.requestsTo('upload:single');
    expect(singles.map((r) => [r.query.fileName, r.overlapping])).toEqual([
      ['uno.zip', 0],
      ['dos.zip', 0],
      ['tres.zip', 0],
    ]);
    expect(singles[0].origin).toBe(server.url);

    fake.requests.length = 0;
    fake.delay('upload:append', 400);
    const big = archive('Grande', 3, 6 * 1024 * 1024);
    await watchBadges();
    await pick([{ name: 'grande.zip', bytes: big }]);
    await page.waitForFunction(() => document.querySelectorAll('.sync-badge:not(.uploading)').length === 4, null, {
      timeout: 30_000,
    });
    expect(
      fake.requests
        .filter((r) => r.path === 'upload')
        .map((r) => [r.query.action, r.query.offset ?? null, r.bodyBytes]),
    ).toEqual([
      ['start', null, 2],
      ['append', '0', 4194304],
      ['append', '4194304', big.length - 4194304],
      ['finish', String(big.length), 2],
    ]);
    expect(await badgeStates()).toContain('☁️|☁️|☁️|↑ 67%');
    expect(fake.bytesOf(fake.chats().at(-1)!.id)!.equals(big)).toBe(true);
    await page.screenshot({ path: `${SHOTS}cloud-uploaded.png` });
  });

  it('matches a stored archive, lists, opens and deletes stored chats, and survives signing out and in', async () => {
    const familia = archive('Familia', 5);
    fake.addChat(ANA, { title: 'Familia', fileName: 'familia.zip', bytes: familia, messageCount: 5 });
    fake.addChat(ANA, { title: 'Trabajo', fileName: 'trabajo.zip', bytes: archive('Trabajo', 4), messageCount: 4 });
    fake.addChat(ANA, { title: 'Viejo', fileName: 'viejo.zip', bytes: archive('Viejo', 2), messageCount: 2 });
    fake.addChat(CARLOS, { title: 'Ajeno', fileName: 'ajeno.zip', bytes: archive('Ajeno'), messageCount: 3 });
    await openPage(server.url);
    await signIn(ANA);
    // The stored chats alone open the workspace.
    await page.waitForSelector('.cloud-head');
    expect(await cloudTitles()).toEqual(['☁️ Familia', '☁️ Trabajo', '☁️ Viejo']);
    expect(await page.textContent('.empty-title')).toBe('Elegí un chat de la lista');

    await pick([{ name: 'familia.zip', bytes: familia }]);
    await page.waitForFunction(() => document.querySelectorAll('.chat-item:not(.cloud)').length === 1);
    expect(await badges()).toEqual(['☁️']);
    expect(await cloudTitles()).toEqual(['☁️ Trabajo', '☁️ Viejo']);
    expect(fake.requestsTo('upload:single')).toHaveLength(0);

    // The storage origin refuses the page (no CORS), so the archive comes through the service.
    fake.directMode = 'no-cors';
    await page.locator('.chat-item.cloud').filter({ hasText: 'Trabajo' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.chat-item:not(.cloud)').length === 2);
    expect(await texts('.chat-item:not(.cloud) .chat-item-title')).toEqual(['Familia☁️', 'Trabajo☁️']);
    expect(await cloudTitles()).toEqual(['☁️ Viejo']);
    expect(fake.requestsTo('download:proxy')).toHaveLength(1);

    page.once('dialog', (dialog) => {
      expect(dialog.message()).toBe('¿Borrar «Viejo» de la nube? No se puede deshacer.');
      void dialog.accept();
    });
    await page.click('[aria-label="Borrar Viejo de la nube"]');
    await page.waitForSelector('.cloud-head', { state: 'detached' });
    expect(fake.chats().map((c) => c.title)).toEqual(['Familia', 'Trabajo', 'Ajeno']);

    // Closing an open stored chat brings it back to the list.
    await page.click('[aria-label="Cerrar Trabajo"]');
    await page.waitForSelector('.cloud-head');
    expect(await cloudTitles()).toEqual(['☁️ Trabajo']);

    await page.click('[aria-label="Cerrar sesión"]');
    await page.waitForSelector('.sidebar-login');
    // The stored list goes with the session, a render after the sign-in button comes back.
    await page.waitForSelector('.cloud-head', { state: 'detached', timeout: 2000 });
    expect(await badges()).toEqual(['☁️']);
    expect(await page.evaluate((key) => localStorage.getItem(key), SESSION_KEY)).toBeNull();

    await page.click('.sidebar-login');
    await signIn(ANA);
    await page.waitForSelector('.cloud-head');
    expect(await cloudTitles()).toEqual(['☁️ Trabajo']);
    const stored = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), SESSION_KEY))!);
    expect(stored.token).toBeUndefined();
    expect(stored.profile.email).toBe(ANA.email);
  });

  it('gives administrators the panel: figures, online window and the three actions', async () => {
    const familia = fake.addChat(ANA, {
      title: 'Familia',
      fileName: 'familia.zip',
      bytes: archive('Familia'),
      messageCount: 3,
    });
    const futbol = fake.addChat(CARLOS, {
      title: 'Fútbol',
      fileName: 'futbol.zip',
      bytes: archive('Fútbol', 7),
      messageCount: 7,
    });
    fake.setLastSeenAgo(ANA.sub, 4 * 60_000 + 59_000);
    fake.setLastSeenAgo(CARLOS.sub, 5 * 60_000);
    fake.dropbox = null;
    await openPage(server.url);
    await signIn(ADMIN);
    await page.click('[aria-label="Panel de administración"]');
    await page.waitForSelector('.admin-cards');
    expect(await texts('.admin-card-value')).toEqual([
      '2',
      '3',
      '2',
      formatBytes(familia.sizeBytes + futbol.sizeBytes),
    ]);
    expect((await texts('.admin-card-label'))[3]).toBe('usados por la app');
    const status = await page.$$eval('.admin-table', ([users]) =>
      [...users.querySelectorAll('tbody tr')].map((row) => [
        row.querySelector('.admin-user-name')?.textContent,
        row.querySelector('.admin-status')?.textContent,
      ]),
    );
    expect(status).toEqual([
      ['Ana Pérez', '● En línea'],
      ['Beatriz Admin', '● En línea'],
      ['Carlos', 'hace 5 min'],
    ]);
    await page.screenshot({ path: `${SHOTS}cloud-admin-panel.png` });

    const download = page.waitForEvent('download');
    await action(1, 'Descargar').click();
    expect((await download).suggestedFilename()).toBe('futbol.zip');

    page.once('dialog', (dialog) => {
      expect(dialog.message()).toBe(
        `¿Eliminar «Familia» (${formatBytes(familia.sizeBytes)}) de ana@example.com?\nSe borra el zip de Dropbox. No se puede deshacer.`,
      );
      void dialog.accept();
    });
    await action(0, 'Eliminar').click();
    await page.waitForFunction(() => document.querySelectorAll('.admin-chat-title').length === 1);
    expect(fake.chats().map((c) => c.title)).toEqual(['Fútbol']);

    await action(0, 'Ver').click();
    await page.waitForSelector('.admin-overlay', { state: 'detached' });
    await page.waitForFunction(() => document.querySelectorAll('.chat-item:not(.cloud)').length === 1);
    expect(await texts('.chat-item:not(.cloud) .chat-item-title')).toEqual(['Fútbol☁️']);
  });

  it('ends the session on a 401: the account bar goes, the failed upload shows its sign', async () => {
    await openPage(server.url);
    await signIn(ANA);
    await pick([{ name: 'uno.zip', bytes: archive('Uno') }]);
    await page.waitForFunction(() => document.querySelector('.sync-badge')?.textContent === '☁️');
    fake.revoke();
    await pick([{ name: 'dos.zip', bytes: archive('Dos') }]);
    await page.waitForSelector('.sync-badge.sync-error');
    expect(await page.getAttribute('.sync-badge.sync-error', 'title')).toBe(
      'No se pudo guardar: Sesión vencida — click para reintentar',
    );
    await page.waitForSelector('.sidebar-login');
    expect(await page.$('.account-bar')).toBeNull();
    expect(await badges()).toEqual(['☁️', '⚠️']);
    expect(await page.evaluate((key) => localStorage.getItem(key), SESSION_KEY)).toBeNull();
    // Retrying without a session does nothing.
    const before = fake.requests.length;
    await page.click('.sync-badge.sync-error');
    await page.waitForTimeout(200);
    expect(fake.requests.length).toBe(before);
  });

  it('closes the administration panel when its session is refused', async () => {
    await openPage(server.url);
    await signIn(ADMIN);
    await page.click('[aria-label="Panel de administración"]');
    await page.waitForSelector('.admin-cards');
    fake.revoke();
    await page.click('[aria-label="Actualizar"]');
    await page.waitForSelector('.admin-overlay', { state: 'detached' });
    await page.waitForSelector('.login-card');
    expect(await page.$('.account-bar')).toBeNull();
  });
});

describe('the shipped build', () => {
  const server = useDist();

  it('offers no sign-in, asks for nothing but its own files, inserts no script and stores no session', async () => {
    await openPage(server.url);
    await appReady(page);
    expect(await page.$('.login-card')).toBeNull();
    expect(await page.textContent('.drop-sub')).toContain('Se procesa todo en tu compu: nada sale del navegador.');
    await pick([{ name: 'uno.zip', bytes: archive('Uno') }]);
    await page.waitForSelector('.chat-item');
    expect(await page.$('.sidebar-login')).toBeNull();
    expect(await page.$('.account-bar')).toBeNull();
    expect(await page.$('.sync-badge')).toBeNull();
    // The page's own scripts are its inline loader (which has no address) and the entry that loader names, and
    // nothing was added to them.
    const entry = /s\.src="([^"]+)"/.exec(readFileSync(join(DIST_DIR, 'index.html'), 'utf8'))?.[1];
    expect(entry).toBeDefined();
    expect(await page.$$eval('script', (els) => els.map((el) => (el as HTMLScriptElement).src))).toEqual([
      '',
      new URL(entry!, `${server.url}/`).href,
    ]);
    // Same-origin addresses count too: only the embedded files themselves, never "/api/" or anything else.
    const ownFile = (address: string) => {
      const url = new URL(address);
      const path = decodeURIComponent(url.pathname);
      return (
        url.origin === server.url && !path.startsWith('/api/') && (path === '/' || existsSync(join(DIST_DIR, path)))
      );
    };
    const unexpected = requests.filter((url) => !url.startsWith('blob:') && !url.startsWith('data:') && !ownFile(url));
    expect(unexpected).toEqual([]);
    expect(requests.some((url) => url.includes('/api/'))).toBe(false);
    expect(await page.evaluate((key) => localStorage.getItem(key), SESSION_KEY)).toBeNull();
  });
});
