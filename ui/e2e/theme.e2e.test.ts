// The built page in Chromium: what dist/ holds, the page head, the colour tokens in both appearances,
// and the two width breakpoints, checked on computed styles of role elements placed into the page.
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { entryLoader } from '../buildPlugins/entryAfterFirstFrame';
import { DIST_DIR } from './support/browser';
import { openApp, useBuiltPage } from './support/suite';

const LIGHT: Record<string, string> = {
  '--bg': '#efe9e1',
  '--panel': '#ffffff',
  '--panel-2': '#f6f4f0',
  '--bubble': '#ffffff',
  '--bubble-own': '#d9fdd3',
  '--text': '#1c1e21',
  '--muted': '#66707a',
  '--border': '#e2ddd5',
  '--accent': '#0f766e',
  '--accent-soft': '#0f766e22',
  '--mark': '#ffe58a',
  '--mark-text': '#1c1e21',
  '--danger': '#b91c1c',
  '--shadow': '0 1px 2px rgb(0 0 0 / .08)',
};

const DARK: Record<string, string> = {
  '--bg': '#0b141a',
  '--panel': '#111b21',
  '--panel-2': '#16222a',
  '--bubble': '#202c33',
  '--bubble-own': '#005c4b',
  '--text': '#e9edef',
  '--muted': '#8696a0',
  '--border': '#233138',
  '--accent': '#29b396',
  '--accent-soft': '#29b39633',
  '--mark': '#6b5900',
  '--mark-text': '#ffe58a',
  '--danger': '#f87171',
  '--shadow': '0 1px 2px rgb(0 0 0 / .4)',
};

// Role elements as the views build them; the real views replace the page's content.
const FIXTURE = `
<div class="layout">
  <aside class="sidebar">
    <div class="sidebar-head"><h2 class="sidebar-title">Chats</h2><button class="btn-icon">＋</button></div>
    <div class="sidebar-list"></div>
  </aside>
  <main class="app">
    <div class="topbar">
      <button class="btn-icon sidebar-toggle">☰</button>
      <div class="chat-id"><h2>${'Un título de chat larguísimo '.repeat(12)}</h2></div>
    </div>
    <div class="filterbar">
      <label class="date-filter">Desde <input type="date"></label>
      <label class="date-filter">Hasta <input type="date"></label>
      <span class="spacer"></span>
      <label class="date-order warn">Fechas <select><option>dd/mm/aa</option></select><span aria-hidden="true">⚠︎</span></label>
    </div>
    <div class="chat-main">
      <div class="chat-scroll">
        <div class="msg-row" id="other"><div class="bubble"><div class="sender">Ana</div><div class="msg-text">${'palabra '.repeat(200)}</div><span class="time">09:05</span></div></div>
        <div class="msg-row own" id="own"><div class="bubble"><div class="msg-text">hola <mark>vos</mark> https://ejemplo.com/${'x'.repeat(300)}</div><span class="time">09:06</span></div></div>
      </div>
    </div>
  </main>
</div>
<div class="drop-error" id="drop-error">⚠️ «x.txt» no es un .zip</div>
<div class="drop-overlay"><span>Soltá los .zip para agregarlos</span></div>
<div class="credits"><img class="credits-logo on-light" alt="solandria"><img class="credits-logo on-dark" alt="solandria"></div>
`;

const { server, newPage } = useBuiltPage();

async function openPage(width = 1280, height = 840): Promise<Page> {
  const page = await newPage({ viewport: { width, height } });
  await page.goto(`${server.url}/`);
  return page;
}

async function openFixture(width: number, height = 800): Promise<Page> {
  const page = await openPage(width, height);
  await page.evaluate((html) => {
    document.body.innerHTML = html;
  }, FIXTURE);
  return page;
}

/** Red, green, blue (0-255) and alpha of a computed colour, in either of Chromium's notations. */
function rgba(css: string): number[] {
  const n = (css.match(/-?[\d.]+(e-?\d+)?/g) ?? []).map(Number);
  if (css.startsWith('color(srgb')) return [n[0] * 255, n[1] * 255, n[2] * 255, n[3] ?? 1];
  return [n[0], n[1], n[2], n[3] ?? 1];
}

function expectColour(actual: string, expected: number[], tolerance = 1) {
  const got = rgba(actual);
  expected.forEach((v, i) => {
    expect(Math.abs(got[i] - v), `${actual} vs rgba(${expected.join(', ')})`).toBeLessThanOrEqual(
      i === 3 ? 0.01 : tolerance,
    );
  });
}

const style = (page: Page, selector: string, prop: string, pseudo?: string) =>
  page.$eval(selector, (el, [p, ps]) => getComputedStyle(el, ps ?? null).getPropertyValue(p as string), [
    prop,
    pseudo,
  ] as const);

const box = (page: Page, selector: string) =>
  page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, right: r.right, width: r.width };
  });

describe('the build', () => {
  it('emits the page, its entry script, the interface script, one style sheet, the logos and the engine, nothing else', async () => {
    expect(await readdir(DIST_DIR)).toEqual(['assets', 'index.html']);
    // Sorted by their pattern rather than by name: the hashes decide where a name sorts.
    const assets = await readdir(join(DIST_DIR, 'assets'));
    const patterns = [
      /^style-[\w-]{8}\.css$/,
      // Started by the page once the first frame is drawn, off the path of the first paint.
      /^index-[\w-]{8}\.js$/,
      /^startPage-[\w-]{8}\.js$/,
      /^solandria-lockup-ondark-[\w-]{8}\.svg$/,
      /^solandria-lockup-onlight-[\w-]{8}\.svg$/,
      // Fetched by the script and compiled while it streams in, off the path of the first paint.
      /^charlario-engine-[\w-]{8}\.wasm$/,
    ];
    expect(assets).toHaveLength(6);
    const byPattern = patterns.map((p) => assets.find((a) => p.test(a)));
    expect(byPattern.every(Boolean), assets.join(', ')).toBe(true);

    // The page links the style sheet and starts the entry from its one inline script, the entry names the
    // interface, which names the logos, all by absolute path.
    const html = await readFile(join(DIST_DIR, 'index.html'), 'utf8');
    const [css, entry, js, ondark, onlight] = byPattern;
    expect(html).toContain(`<script>${entryLoader(`/assets/${entry}`)}</script>`);
    expect(html.match(/<script/g)).toHaveLength(1);
    expect(html).toContain(`href="/assets/${css}"`);
    expect(await readFile(join(DIST_DIR, 'assets', entry!), 'utf8')).toContain(js);
    const script = await readFile(join(DIST_DIR, 'assets', js!), 'utf8');
    expect(script).toContain(`/assets/${ondark}`);
    expect(script).toContain(`/assets/${onlight}`);
    expect(script).not.toContain('data:image/svg+xml');
  });
});

describe('the page', () => {
  it('declares its language, scheme, icon and title, and draws into #root without errors', async () => {
    const page = await newPage();
    const problems: string[] = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
    page.on('requestfailed', (r) => problems.push(`${r.url()} failed`));
    await openApp(page, server.url);

    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name=viewport]')?.getAttribute('content'),
      scheme: document.querySelector('meta[name=color-scheme]')?.getAttribute('content'),
      icon: document.querySelector('link[rel=icon]')?.getAttribute('href'),
      title: document.title,
      bodyChildren: [...document.body.children].map((e) => e.tagName + (e.id ? `#${e.id}` : '')),
      font: getComputedStyle(document.body).fontSize,
    }));
    expect(head).toEqual({
      lang: 'es',
      charset: 'UTF-8',
      viewport: 'width=device-width, initial-scale=1.0',
      scheme: 'light dark',
      icon: expect.stringMatching(/^data:image\/svg\+xml,/),
      title: 'Charlario — visor local de chats de WhatsApp',
      bodyChildren: ['DIV#root'],
      font: '15px',
    });
    const icon = decodeURIComponent(head.icon!.slice('data:image/svg+xml,'.length));
    expect(icon).toContain('viewBox="0 0 100 100"');
    expect(icon).toContain('<text y=".9em" font-size="90">💬</text>');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('serves both logos as 2022 by 512 images', async () => {
    const page = await openPage();
    const assets = (await readdir(join(DIST_DIR, 'assets'))).filter((f) => f.endsWith('.svg'));
    const sizes = await page.evaluate(
      (files) =>
        Promise.all(
          files.map(async (f) => {
            const img = new Image();
            img.src = `/assets/${f}`;
            await img.decode();
            return [img.naturalWidth, img.naturalHeight];
          }),
        ),
      assets,
    );
    expect(sizes).toEqual([
      [2022, 512],
      [2022, 512],
    ]);
    await page.close();
  });
});

describe('colour tokens', () => {
  // One page for both: the look must follow an appearance change while the page runs.
  it('switches every token, and the roles built on them, with the system appearance', async () => {
    const page = await openFixture(1280);
    const cases = [
      {
        scheme: 'light' as const,
        tokens: LIGHT,
        body: [239, 233, 225, 1],
        own: [217, 253, 211, 1],
        mark: [255, 229, 138, 1],
        markText: [28, 30, 33, 1],
        error: [185, 28, 28, 0.12],
        overlay: [4, 31, 29, 0.527],
        logos: [true, false],
      },
      {
        scheme: 'dark' as const,
        tokens: DARK,
        body: [11, 20, 26, 1],
        own: [0, 92, 75, 1],
        mark: [107, 89, 0, 1],
        markText: [255, 229, 138, 1],
        error: [248, 113, 113, 0.12],
        overlay: [11, 48, 40, 0.527],
        logos: [false, true],
      },
    ];
    for (const c of cases) {
      await page.emulateMedia({ colorScheme: c.scheme });
      const tokens = await page.evaluate(
        (names) =>
          Object.fromEntries(
            names.map((n) => [n, getComputedStyle(document.documentElement).getPropertyValue(n).trim()]),
          ),
        Object.keys(c.tokens),
      );
      expect(tokens, c.scheme).toEqual(c.tokens);
      expectColour(await style(page, 'body', 'background-color'), c.body);
      expectColour(await style(page, '#own .bubble', 'background-color'), c.own);
      expectColour(await style(page, 'mark', 'background-color'), c.mark);
      expectColour(await style(page, 'mark', 'color'), c.markText);
      expectColour(await style(page, '#drop-error', 'background-color'), c.error);
      expectColour(await style(page, '.drop-overlay', 'background-color'), c.overlay);
      expect(await style(page, '.drop-overlay', 'backdrop-filter')).toBe('blur(2px)');
      const shown = async (sel: string) => (await style(page, sel, 'display')) !== 'none';
      expect([await shown('.on-light'), await shown('.on-dark')], c.scheme).toEqual(c.logos);
      // Fixed colours stay put in both appearances.
      expectColour(await style(page, '.date-order select', 'border-top-color'), [217, 119, 6, 1]);
      expectColour(await style(page, '.date-order span', 'color'), [217, 119, 6, 1]);
    }
    await page.close();
  });
});

describe('breakpoints', () => {
  it('keeps the sidebar in the frame at 821 and turns it into an off-screen drawer at 820', async () => {
    const wide = await openFixture(821);
    expect(await style(wide, '.sidebar', 'position')).toBe('static');
    expect(await box(wide, '.sidebar')).toMatchObject({ x: 0, width: 320 });
    expect(await box(wide, '.app')).toMatchObject({ x: 320, width: 501 });
    expect(await style(wide, '.sidebar-toggle', 'display')).toBe('none');
    await wide.close();

    const narrow = await openFixture(820);
    expect(await style(narrow, '.sidebar', 'position')).toBe('fixed');
    expect(await style(narrow, '.sidebar', 'z-index')).toBe('40');
    expect((await box(narrow, '.sidebar')).right).toBeLessThan(0);
    expect(await box(narrow, '.app')).toMatchObject({ x: 0, width: 820 });
    expect(await style(narrow, '.sidebar-toggle', 'display')).toBe('flex');

    // Opening slides it over the chat column, which stays where it is.
    await narrow.$eval('.sidebar', (el) => el.classList.add('open'));
    await narrow.waitForFunction(() => document.querySelector('.sidebar')!.getBoundingClientRect().x === 0);
    expect(await box(narrow, '.sidebar')).toMatchObject({ x: 0, width: 320 });
    expect(await box(narrow, '.app')).toMatchObject({ x: 0, width: 820 });
    await narrow.close();
  });

  it('narrows the drawer to 86 % of a small window', async () => {
    const page = await openFixture(300);
    await page.$eval('.sidebar', (el) => el.classList.add('open'));
    await page.waitForFunction(() => document.querySelector('.sidebar')!.getBoundingClientRect().x === 0);
    expect((await box(page, '.sidebar')).width).toBeCloseTo(258, 0);
    await page.close();
  });

  it('shows the date fields and caps bubbles at 86 % at 641, hides them and allows 92 % at 640', async () => {
    // The chat column is the full width below 820; each row is that width less 16 on the left and 64 on the right,
    // where the jump buttons float.
    for (const [width, fields, gap, ratio] of [
      [641, true, '10px', 0.86],
      [640, false, '6px', 0.92],
    ] as const) {
      const page = await openFixture(width);
      expect((await style(page, '.date-filter', 'display')) !== 'none', `${width}`).toBe(fields);
      expect(await style(page, '.filterbar', 'column-gap'), `${width}`).toBe(gap);
      const row = await box(page, '#other');
      expect(row.width).toBe(width - 80);
      for (const id of ['#other', '#own']) {
        expect((await box(page, `${id} .bubble`)).width, `${width} ${id}`).toBeCloseTo(row.width * ratio, 0);
      }
      // The own bubble sits at the right end of its row.
      expect((await box(page, '#own .bubble')).right).toBeCloseTo(row.right, 0);
      await page.close();
    }
  });

  it('centres a 900 wide conversation with bubbles of at most 640 on a wide window', async () => {
    const page = await openFixture(1600);
    const scroll = await box(page, '.chat-scroll');
    const row = await box(page, '#other');
    expect(row.width).toBe(900);
    expect(row.x - scroll.x).toBeCloseTo(scroll.right - row.right, 0);
    expect((await box(page, '#other .bubble')).width).toBe(640);
    // The chat title keeps to one line, cut with an ellipsis.
    expect(await style(page, '.chat-id h2', 'text-overflow')).toBe('ellipsis');
    expect(await page.$eval('.chat-id h2', (el) => el.scrollWidth > el.clientWidth)).toBe(true);
    await page.close();
  });
});
