// The chat view in Chromium against the built page: the demo chat as the messaging app shows it, and a
// chat of 200,000 messages that stays windowed while it is searched, filtered and jumped through.
import { mkdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { largeChatText } from '../../scripts/fixtures/large.mjs';
import { buildZip } from '../../scripts/fixtures/zip.mjs';
import { openApp, pickZips, useBuiltPage } from './support/suite';

const SHOTS = fileURLToPath(new URL('../../build/e2e-screenshots/', import.meta.url));
const DEMO = readFileSync(fileURLToPath(new URL('../../samples/demo-export.zip', import.meta.url)));
const LARGE_COUNT = 200_000;

const { server, newPage } = useBuiltPage();
let page: Page;
let pageErrors: string[] = [];

beforeAll(() => {
  mkdirSync(SHOTS, { recursive: true });
});

async function openWith(name: string, bytes: Buffer, colorScheme: 'light' | 'dark' = 'light'): Promise<void> {
  page = await newPage({ viewport: { width: 1280, height: 840 }, colorScheme });
  pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await openApp(page, server.url);
  await pickZips(page, [{ name, bytes }]);
  await page.waitForSelector('.msg-row', { timeout: 60_000 });
}

/** Scroll figures of the timeline, and the rows it renders. */
const scrollState = () =>
  page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>('.chat-scroll')!;
    return {
      top: scroller.scrollTop,
      max: scroller.scrollHeight - scroller.clientHeight,
      height: scroller.clientHeight,
      rendered: document.querySelectorAll('.vrow').length,
    };
  });

/** Rows of the timeline that intersect its viewport. */
const visibleRows = () =>
  page.evaluate(() => {
    const box = document.querySelector('.chat-scroll')!.getBoundingClientRect();
    return [...document.querySelectorAll('.vrow')].filter((row) => {
      const r = row.getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    }).length;
  });

/** Waits until the page's condition holds; `fn` runs in the page. */
const until = (fn: (arg: number) => boolean, arg = 0, timeout = 10_000) => page.waitForFunction(fn, arg, { timeout });

/** Resolves after the page has drawn two more frames. */
const afterFrames = () =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/** Whether row `row` (its index) intersects the timeline's viewport. */
const rowOnScreen = (row: string) =>
  page.evaluate((index) => {
    const s = document.querySelector('.chat-scroll')!.getBoundingClientRect();
    const r = document.querySelector(`.vrow[data-row="${index}"]`)?.getBoundingClientRect();
    return !!r && r.bottom > s.top && r.top < s.bottom;
  }, row);

/** Index of the last row: one day divider per thousand messages. */
const lastRow = async () => LARGE_COUNT + Math.ceil(LARGE_COUNT / 1000) - 1;

describe('the demo chat', () => {
  it('reads as bubbles, notices and day dividers, with links that leave the app, in both appearances', async () => {
    for (const scheme of ['light', 'dark'] as const) {
      await openWith('demo-export.zip', DEMO, scheme);
      expect(await page.textContent('.chat-id h2')).toBe('Asado del Sábado');
      expect(await page.textContent('.stats')).toMatch(/^\d+ mensajes · 5 participantes · \d+ archivos$/);
      // Opens at the end of the conversation.
      await until(() => {
        const s = document.querySelector<HTMLElement>('.chat-scroll')!;
        return s.scrollHeight - s.clientHeight - s.scrollTop < 2;
      });
      const bubble = page.locator('.bubble').last();
      expect(await bubble.locator('.time').textContent()).toMatch(/^\d\d:\d\d$/);
      expect(await page.locator('.msg-row:not(.own) .bubble .sender').count()).toBeGreaterThan(0);
      expect(
        (await page.locator('.system-row .system-chip').count()) + (await page.locator('.day-row').count()),
      ).toBeGreaterThan(0);
      await page.screenshot({ path: `${SHOTS}viewer-demo-${scheme}.png` });
      await page.click('button[aria-label="Ir al inicio del chat"]');
      await until(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop === 0);
      const day = await page.textContent('.vrow:first-child .day-chip');
      expect(day).toMatch(/^\p{Lu}\p{Ll}+, \d{1,2} de \p{Ll}+ de \d{4}$/u);
    }
    // Every link of a message opens outside, with neither opener nor referrer.
    await page.evaluate(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTo(0, 0));
    const links = await page.$$eval('.msg-text a', (anchors) =>
      anchors.map((a) => ({
        href: a.getAttribute('href'),
        target: a.getAttribute('target'),
        rel: a.getAttribute('rel'),
      })),
    );
    for (const link of links) expect(link).toMatchObject({ target: '_blank', rel: 'noopener noreferrer' });
  });

  it('filters, chooses who the user is, and searches with hit navigation', async () => {
    await openWith('demo-export.zip', DEMO);
    const total = await page.locator('.msg-row, .system-row').count();
    expect(total).toBeGreaterThan(0);
    expect(await page.locator('.filter-count').count()).toBe(0);
    expect(await page.locator('.btn-reset-filters').count()).toBe(0);

    // "Vos sos" puts that sender's bubbles on the right without a name and sets no filter.
    const senders = await page.$$eval('select[aria-label="Filtrar por remitente"] option', (o) =>
      o.map((e) => e.textContent),
    );
    expect(senders[0]).toBe('Todos');
    const me = senders[1]!;
    await page.selectOption('select[aria-label="Elegir quién sos en el chat"]', me);
    expect(await page.locator('.msg-row.own').count()).toBeGreaterThan(0);
    expect(await page.locator('.msg-row.own .sender').count()).toBe(0);
    expect(await page.locator('.btn-reset-filters').count()).toBe(0);

    await page.selectOption('select[aria-label="Filtrar por tipo"]', 'image');
    await page.waitForSelector('.filter-count');
    expect(await page.textContent('.filter-count')).toMatch(/^\d+ de \d+$/);
    expect(await page.locator('.system-row').count()).toBe(0);
    await page.click('.btn-reset-filters');
    await until(() => !document.querySelector('.filter-count'));

    // A day range that cannot hold anything leaves the empty state and no jump buttons.
    await page.fill('input[aria-label="Desde"]', '02/01/2030');
    await page.keyboard.press('Enter');
    await page.fill('input[aria-label="Hasta"]', '01012030');
    await page.keyboard.press('Enter');
    expect(await page.inputValue('input[aria-label="Hasta"]')).toBe('01/01/2030');
    await page.waitForSelector('.empty-state');
    expect(await page.textContent('.empty-title')).toBe('No hay mensajes que mostrar');
    expect(await page.locator('.jump-btn').count()).toBe(0);
    await page.click('.btn-reset-filters');
    await page.waitForSelector('.msg-row');

    // Ctrl+F focuses the field; the counter follows the settled query; Enter and Shift+Enter move, Escape clears.
    await page.keyboard.press('Control+f');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Buscar en el chat');
    // Case, accents and surrounding spaces do not matter.
    await page.keyboard.type('  CARBÓN ');
    await page.waitForSelector('.search-count:not(.empty)');
    const count = await page.textContent('.search-count');
    const n = Number(/^1 de (\d+)$/.exec(count!)![1]);
    expect(n).toBeGreaterThan(1);
    await page.waitForSelector('.bubble.active mark');
    expect(await page.locator('.bubble.active').count()).toBe(1);
    await page.keyboard.press('Shift+Enter');
    expect(await page.textContent('.search-count')).toBe(`${n} de ${n}`);
    await page.keyboard.press('Enter');
    expect(await page.textContent('.search-count')).toBe(`1 de ${n}`);
    await page.keyboard.press('Escape');
    await until(() => !document.querySelector('.search-count') && !document.querySelector('mark'));
    await page.keyboard.press('Control+f');
    await page.keyboard.type('zzzz');
    await page.waitForSelector('.search-count.empty');
    expect(await page.textContent('.search-count')).toBe('Sin coincidencias');
    expect(await page.locator('button[aria-label="Resultado siguiente"]').isDisabled()).toBe(true);
  });
});

describe(`a chat of ${LARGE_COUNT.toLocaleString('en')} messages`, () => {
  const archive = buildZip([{ name: 'Chat de WhatsApp con Grupo Grande.txt', data: largeChatText(LARGE_COUNT) }]);

  it('stays windowed at both ends, centres a far hit and keeps its offset through a filter', async () => {
    await openWith('grande.zip', archive);
    await until(() => {
      const s = document.querySelector<HTMLElement>('.chat-scroll')!;
      return s.scrollHeight - s.clientHeight - s.scrollTop < 2;
    });
    let state = await scrollState();
    expect(state.rendered).toBeLessThanOrEqual((await visibleRows()) + 20);

    await page.click('button[aria-label="Ir al inicio del chat"]');
    await until(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop === 0);
    expect(await page.locator('.vrow').first().locator('.day-row').count()).toBe(1);
    state = await scrollState();
    expect(state.rendered).toBeLessThanOrEqual((await visibleRows()) + 20);

    await page.click('button[aria-label="Ir al final del chat"]');
    await until(() => {
      const s = document.querySelector<HTMLElement>('.chat-scroll')!;
      return s.scrollHeight - s.clientHeight - s.scrollTop < 2;
    });

    // Message 5300 (a link every 53 messages) is far from the end: the hit is centred and outlined.
    await page.fill('input[aria-label="Buscar en el chat"]', 'nota/5300');
    await page.waitForSelector('.search-count:not(.empty)');
    await until(() => {
      const active = document.querySelector('.bubble.active');
      const scroller = document.querySelector('.chat-scroll');
      if (!active || !scroller) return false;
      const a = active.getBoundingClientRect();
      const s = scroller.getBoundingClientRect();
      return Math.abs((a.top + a.bottom) / 2 - (s.top + s.bottom) / 2) < 40;
    });
    expect(await page.textContent('.bubble.active .msg-text mark')).toBe('nota/5300');
    await page.click('button[aria-label="Limpiar búsqueda"]');
    await until(() => !document.querySelector('.search-count'));

    // A filter keeps the message at the top of the view where it was, when it is still shown.
    await page.evaluate(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTo(0, 200_000));
    await until(() => Math.abs(document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop - 200_000) < 1000);
    await page.waitForTimeout(200);
    const topOfView = () =>
      page.evaluate(() => {
        const box = document.querySelector('.chat-scroll')!.getBoundingClientRect();
        const row = [...document.querySelectorAll<HTMLElement>('.vrow')].find((r) => {
          const rect = r.getBoundingClientRect();
          return r.querySelector('.bubble') && rect.top <= box.top + 1 && rect.bottom > box.top + 1;
        });
        return row
          ? {
              key: row.dataset.key!,
              top: row.getBoundingClientRect().top - box.top,
              sender: row.querySelector('.sender')?.textContent ?? '',
            }
          : null;
      });
    const before = (await topOfView())!;
    const sender = before.sender;
    await page.evaluate((top) => void ((window as unknown as { __top: number }).__top = top), before.top);
    await page.selectOption('select[aria-label="Filtrar por remitente"]', sender);
    await page.waitForSelector('.filter-count');
    await until(
      (top) => {
        const box = document.querySelector('.chat-scroll')!.getBoundingClientRect();
        const row = document.querySelector(`.vrow[data-key="${top}"]`);
        return (
          !!row &&
          Math.abs(row.getBoundingClientRect().top - box.top - (window as unknown as { __top: number }).__top) < 1
        );
      },
      Number(before.key),
      5000,
    ).catch(async () => {
      throw new Error(`top message ${before.key} moved: ${JSON.stringify(await topOfView())}`);
    });
    state = await scrollState();
    expect(await page.$$eval('.msg-row .sender', (names) => [...new Set(names.map((n) => n.textContent))])).toEqual([
      sender,
    ]);
    expect(state.rendered).toBeLessThanOrEqual((await visibleRows()) + 20);
  });

  it('searches within a date filter: the counter, the hits and their navigation stay within what is shown', async () => {
    await openWith('grande.zip', archive);
    // Up to 2 January: messages 0 to 1,999 (a thousand a day), a link every 53 messages, 38 of them.
    await page.fill('input[aria-label="Hasta"]', '02/01/2021');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.filter-count');
    await page.fill('input[aria-label="Buscar en el chat"]', 'nota/');
    await until(() => document.querySelector('.search-count')?.textContent === '1 de 38');
    await page.waitForSelector('.bubble.active[aria-current="true"]');
    expect(await page.textContent('.bubble.active mark')).toBe('nota/');
    await page.keyboard.press('Enter');
    expect(await page.textContent('.search-count')).toBe('2 de 38');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.press('Shift+Enter');
    expect(await page.textContent('.search-count')).toBe('38 de 38');
    await until(() => /nota\/1961$/.test(document.querySelector('.bubble.active .msg-text')?.textContent ?? ''));
    expect(await page.getAttribute('.search-count', 'aria-live')).toBe('polite');
    expect(pageErrors).toEqual([]);
  });

  it('spans the whole chat on the scroll bar: the thumb at the top and at the bottom shows the first and last rows', async () => {
    await openWith('grande.zip', archive);
    await until(() => {
      const s = document.querySelector<HTMLElement>('.chat-scroll')!;
      return s.scrollHeight - s.clientHeight - s.scrollTop < 2;
    });
    // Headless Chromium draws no scroll bar to drag; a drag of the thumb is a move of the scroll offset, which
    // is what the page sees, from one end straight to the other.
    await page.evaluate(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTo(0, 0));
    await until(() => !!document.querySelector('.vrow[data-row="0"] .day-row'));
    expect(await rowOnScreen('0')).toBe(true);
    await page.evaluate(() => {
      const s = document.querySelector<HTMLElement>('.chat-scroll')!;
      s.scrollTo(0, s.scrollHeight);
    });
    const last = await lastRow();
    await until((row) => !!document.querySelector(`.vrow[data-row="${row}"]`), last);
    await until(() => {
      const s = document.querySelector<HTMLElement>('.chat-scroll')!;
      return s.scrollHeight - s.clientHeight - s.scrollTop < 2;
    });
    expect(await rowOnScreen(String(last))).toBe(true);
    expect(pageErrors).toEqual([]);
  });

  it('answers Home, End, PageUp, PageDown and the arrows after a click on a bubble, landing exactly', async () => {
    await openWith('grande.zip', archive);
    await page.locator('.bubble').last().click();
    await page.keyboard.press('Home');
    await until(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop === 0);
    await until(() => !!document.querySelector('.vrow[data-row="0"] .day-row'));
    // Rows drawn for the first time are measured on the next frames, and a measured row above the view moves
    // the offset so that what is seen stays: the exact figures below hold once these rows are measured.
    await afterFrames();
    await page.keyboard.press('PageDown');
    const height = (await scrollState()).height;
    await until((h) => Math.abs(document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop - h) < 2, height);
    await afterFrames();
    await page.keyboard.press('ArrowDown');
    await until((h) => Math.abs(document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop - h - 40) < 2, height);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('PageUp');
    await until(() => document.querySelector<HTMLElement>('.chat-scroll')!.scrollTop === 0);
    await page.keyboard.press('End');
    const last = await lastRow();
    await until((row) => {
      const s = document.querySelector<HTMLElement>('.chat-scroll')!;
      const r = document.querySelector(`.vrow[data-row="${row}"]`)?.getBoundingClientRect();
      return !!r && Math.abs(r.bottom - s.getBoundingClientRect().bottom) < 2;
    }, last);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Mensajes');
  });

  it("jumps to a date: the day's divider at the top and its first message outlined, within the filters", async () => {
    await openWith('grande.zip', archive);
    await page.click('button[aria-label="Ir a una fecha"]');
    await page.fill('input[aria-label="Ir a la fecha"]', '15022021');
    await page.keyboard.press('Enter');
    expect(await page.inputValue('input[aria-label="Ir a la fecha"]')).toBe('15/02/2021');
    await until(() => {
      const s = document.querySelector('.chat-scroll')!.getBoundingClientRect();
      return [...document.querySelectorAll('.vrow .day-chip')].some(
        (chip) =>
          /15 de febrero de 2021/.test(chip.textContent ?? '') &&
          Math.abs(chip.closest('.vrow')!.getBoundingClientRect().top - s.top) < 2,
      );
    });
    await page.waitForSelector('.bubble.active');
    // A day after the last goes to the last day (200 days from 1 January 2021).
    await page.fill('input[aria-label="Ir a la fecha"]', '01/01/2030');
    await page.keyboard.press('Enter');
    expect(await page.inputValue('input[aria-label="Ir a la fecha"]')).toBe('19/07/2021');
    await until(() =>
      [...document.querySelectorAll('.vrow .day-chip')].some((chip) =>
        /19 de julio de 2021/.test(chip.textContent ?? ''),
      ),
    );
    await page.keyboard.press('Escape');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Ir a una fecha');
    expect(await page.locator('input[aria-label="Ir a la fecha"]').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });

  it('floats the day of the top row while scrolling and hides it once scrolling stops', async () => {
    await openWith('grande.zip', archive);
    const box = (await page.locator('.chat-scroll').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -3000);
    await page.waitForSelector('.floating-day .day-chip');
    expect(await page.textContent('.floating-day .day-chip')).toMatch(/^\p{Lu}\p{Ll}+, \d{1,2} de \p{Ll}+ de \d{4}$/u);
    await page.waitForSelector('.floating-day', { state: 'detached', timeout: 4000 });
  });
});
