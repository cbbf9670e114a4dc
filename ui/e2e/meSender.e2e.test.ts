// "Vos sos" in Chromium against the built page: guessed for a chat between two people named after the other one,
// and each chat's choice kept while other chats are shown.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { buildZip } from '../../scripts/fixtures/zip.mjs';
import { DEMO_ZIP, openApp, pickZips, useBuiltPage } from './support/suite';

const TWO = Buffer.from(
  buildZip([
    {
      name: 'Chat de WhatsApp con Ana Pérez.txt',
      data: '14/3/24, 09:05 - Ana Pérez: hola\n14/3/24, 09:06 - Vos: ¿todo bien?\n14/3/24, 09:07 - Ana Pérez: sí\n',
    },
  ]),
);

const { server, newPage } = useBuiltPage();
let page: Page;

const ME = 'select[aria-label="Elegir quién sos en el chat"]';
const me = () => page.inputValue(ME);
const show = async (title: string) => {
  await page
    .locator('.chat-item')
    .filter({ has: page.getByText(title, { exact: true }) })
    .click();
  await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, title);
};
const ownRows = () => page.$$eval('.msg-row.own', (rows) => rows.length);

describe('"Vos sos" in Chromium', () => {
  it("preselects the other person of a chat named after one, and keeps each chat's choice across switches", async () => {
    page = await newPage({ viewport: { width: 1280, height: 840 } });
    await openApp(page, server.url);
    await pickZips(page, [DEMO_ZIP, { name: 'Chat de WhatsApp con Ana Pérez.zip', bytes: TWO }]);
    await page.waitForFunction(
      () => document.querySelectorAll('.chat-item').length === 2 && !document.querySelector('.sidebar-job'),
    );

    // The last import is on screen: the person is the sender who is not the title.
    expect(await page.textContent('.chat-id h2')).toBe('Ana Pérez');
    expect(await me()).toBe('Vos');
    expect(await ownRows()).toBe(1);

    await show('Asado del Sábado');
    expect(await me()).toBe('');
    const someone = await page.$eval(`${ME} option:nth-child(2)`, (option) => (option as HTMLOptionElement).value);
    await page.selectOption(ME, someone);
    await show('Ana Pérez');
    // Nobody is a choice too, kept like any other.
    await page.selectOption(ME, '');
    await show('Asado del Sábado');
    expect(await me()).toBe(someone);
    expect(await ownRows()).toBeGreaterThan(0);
    await show('Ana Pérez');
    expect(await me()).toBe('');
    expect(await ownRows()).toBe(0);
    await page.close();
  });
});
