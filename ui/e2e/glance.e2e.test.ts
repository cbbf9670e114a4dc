// The chat's files and statistics panels in Chromium on a generated archive: texts and counts, a gallery item
// going to its message, links opening outside, and the charts' tables.
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { GLANCE_CHAT, glanceChatArchive } from '../../scripts/fixtures/glanceChat.mjs';
import { openApp, pickZips, useBuiltPage } from './support/suite';

const ARCHIVE = glanceChatArchive();
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const { server, newPage } = useBuiltPage();
let page: Page;

async function openChat(colorScheme: 'light' | 'dark' = 'light'): Promise<Page> {
  page = await newPage({ viewport: { width: 1280, height: 900 }, colorScheme });
  await openApp(page, server.url);
  await pickZips(page, [ARCHIVE]);
  await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, GLANCE_CHAT.title);
  return page;
}

const panel = (name: string) => page.getByRole('complementary', { name });

describe('the chat at a glance in Chromium', () => {
  it('"Archivos del chat" names its tabs with their counts and lists photos and videos under month headers', async () => {
    await openChat();
    await page.getByRole('button', { name: 'Archivos del chat' }).click();
    const files = panel('Archivos del chat');
    await expect
      .poll(() => files.getByRole('tab').allTextContents())
      .toEqual(['Fotos y videos 3', 'Audios 1', 'Documentos 1', 'Enlaces 2']);
    expect(await files.locator('.gallery-month').allTextContents()).toEqual(['Febrero de 2024', 'Marzo de 2024']);
    expect(
      await files
        .getByRole('button', { name: /^Ir al mensaje: / })
        .evaluateAll((els) => els.map((el) => el.getAttribute('aria-label'))),
    ).toEqual([
      `Ir al mensaje: ${GLANCE_CHAT.photo}`,
      `Ir al mensaje: ${GLANCE_CHAT.video}`,
      `Ir al mensaje: ${GLANCE_CHAT.missing}`,
    ]);
    // The photo is read when shown; the missing one says so.
    await expect
      .poll(() => files.locator('.gallery-tile img').evaluate((img) => (img as HTMLImageElement).naturalWidth))
      .toBeGreaterThan(0);
    expect(await files.locator('.gallery-tile.missing').textContent()).toContain('No incluido en el export');
    await files.getByRole('tab', { name: /^Documentos/ }).click();
    expect(await files.getByRole('tabpanel').textContent()).toContain(GLANCE_CHAT.document);
    await page.keyboard.press('Escape');
    expect(await files.count()).toBe(0);
  });

  it('a gallery item goes to its message, clearing a filter that hid it, and outlines its bubble', async () => {
    await openChat();
    await page.getByRole('combobox', { name: 'Filtrar por remitente' }).selectOption('Carla');
    await page.getByRole('button', { name: 'Archivos del chat' }).click();
    await panel('Archivos del chat')
      .getByRole('button', { name: `Ir al mensaje: ${GLANCE_CHAT.photo}` })
      .click();
    await expect.poll(() => page.locator('.bubble.active').count()).toBe(1);
    expect(
      await page
        .locator('.bubble.active')
        .getByRole('button', { name: `Ver ${GLANCE_CHAT.photo}` })
        .count(),
    ).toBe(1);
    expect(await page.locator('.filter-count').count()).toBe(0);
    expect(await panel('Archivos del chat').count()).toBe(1);
    // The second control opens the lightbox.
    await panel('Archivos del chat')
      .getByRole('button', { name: `Ver ${GLANCE_CHAT.photo}` })
      .click();
    expect(await page.getByRole('dialog', { name: GLANCE_CHAT.photo }).count()).toBe(1);
  });

  it('lists links newest first, each opening outside the app', async () => {
    await openChat();
    await page.getByRole('button', { name: 'Archivos del chat' }).click();
    const files = panel('Archivos del chat');
    await files.getByRole('tab', { name: /^Enlaces/ }).click();
    const links = files.getByRole('tabpanel').getByRole('link');
    expect(await links.allTextContents()).toEqual([...GLANCE_CHAT.links]);
    expect(await links.evaluateAll((els) => els.map((a) => [a.getAttribute('target'), a.getAttribute('rel')]))).toEqual(
      [
        ['_blank', 'noopener noreferrer'],
        ['_blank', 'noopener noreferrer'],
      ],
    );
    // Chromium opens a new page for it, where the desktop host hands the address to the system browser.
    await page.route('**/*', (route) =>
      route.request().url().startsWith(server.url) ? route.continue() : route.abort(),
    );
    const [opened] = await Promise.all([page.context().waitForEvent('page'), links.nth(1).click()]);
    expect(opened.url()).toMatch(/^https:\/\/www\.example\.com\/mate|^about:blank|^chrome-error/);
    await opened.close();
    expect(page.url().startsWith(server.url)).toBe(true);
  });

  it('"Estadísticas del chat" shows its figures, the participants\' table and each chart as a table', async () => {
    await openChat();
    await page.getByRole('button', { name: 'Estadísticas del chat' }).click();
    const stats = panel('Estadísticas del chat');
    const figures = await stats
      .locator('.stats-figure')
      .evaluateAll((els) =>
        els.map((el) => [el.querySelector('dt')?.textContent, el.querySelector('dd')?.textContent]),
      );
    expect(figures).toEqual([
      ['Mensajes', '10'],
      ['Participantes', '3'],
      ['Mensajes con adjuntos', '5'],
      ['Días con mensajes', '3'],
      ['Primer mensaje', 'Martes, 20 de febrero de 2024'],
      ['Último mensaje', 'Miércoles, 6 de marzo de 2024'],
      // 20 February and 5 March both have four: the earlier day wins.
      ['Día más activo', 'Martes, 20 de febrero de 2024 · 4 mensajes'],
    ]);
    const participants = stats.getByRole('region', { name: 'Mensajes por participante' });
    expect(await participants.locator('.sender-bar-figure').allTextContents()).toEqual([
      '5 · 56 %',
      '2 · 22 %',
      '2 · 22 %',
    ]);
    expect(
      await participants
        .getByRole('table')
        .locator('tr')
        .evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent))),
    ).toEqual([
      ['Participante', 'Mensajes', '%'],
      ['Ana', '5', '56 %'],
      ['Beto', '2', '22 %'],
      ['Carla', '2', '22 %'],
    ]);
    // uPlot draws the months on a canvas; "Ver como tabla" shows the same figures instead.
    const months = stats.getByRole('region', { name: 'Mensajes por mes' });
    expect(await months.locator('canvas').count()).toBeGreaterThan(0);
    await months.getByRole('button', { name: 'Ver como tabla' }).click();
    expect(await months.locator('canvas').count()).toBe(0);
    expect(await months.getByRole('table').isVisible()).toBe(true);
    expect(await months.getByRole('rowheader').allTextContents()).toEqual(['Febrero de 2024', 'Marzo de 2024']);
    const week = stats.getByRole('region', { name: 'Actividad por día y hora' });
    expect(await week.locator('.heat-cell').count()).toBe(7 * 24);
    await week.getByRole('button', { name: 'Ver como tabla' }).click();
    // 5 March 2024 was a Tuesday: four messages between 10:00 and 10:59.
    const tuesday = week.getByRole('row', { name: /^Martes/ });
    expect(await tuesday.locator('td').nth(10).textContent()).toBe('4');
  });

  for (const scheme of ['light', 'dark'] as const) {
    it(`leaves axe-core nothing serious in either panel, ${scheme}`, async () => {
      await openChat(scheme);
      await page.addScriptTag({ path: AXE });
      const serious = () =>
        page.evaluate(async () => {
          type Result = { violations: { id: string; impact: string | null; nodes: { target: unknown[] }[] }[] };
          const { violations } = await (window as unknown as { axe: { run(): Promise<Result> } }).axe.run();
          return violations
            .filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .flatMap((v) => v.nodes.map((n) => `${v.id} ${JSON.stringify(n.target)}`));
        });
      await page.getByRole('button', { name: 'Archivos del chat' }).click();
      await page.locator('.gallery-tile img').first().waitFor();
      expect(await serious()).toEqual([]);
      await page.getByRole('button', { name: 'Estadísticas del chat' }).click();
      await page.locator('.month-chart canvas').first().waitFor();
      expect(await serious()).toEqual([]);
    });
  }
});
