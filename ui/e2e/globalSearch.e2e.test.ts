// The search across all chats in Chromium: the field, people and hits, and their intents landing in the right chat.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { MEDIA_CHAT, OTHER_CHAT, mediaChatArchives } from '../../scripts/fixtures/mediaChats.mjs';
import { openApp, pickZips, useBuiltPage } from './support/suite';

const ARCHIVES = mediaChatArchives();

const { server, newPage } = useBuiltPage();
let page: Page;

async function openWithChats(): Promise<Page> {
  page = await newPage({ viewport: { width: 1280, height: 900 } });
  await openApp(page, server.url);
  await pickZips(page, ARCHIVES);
  await page.waitForFunction(
    () => document.querySelectorAll('.chat-item').length === 2 && !document.querySelector('.sidebar-job'),
  );
  return page;
}

const field = () => page.getByRole('textbox', { name: 'Buscar en todos los chats' });

describe('search across all chats in Chromium', () => {
  it('lists one person with a chip per chat; a chip shows that chat filtered by the person', async () => {
    await openWithChats();
    await field().fill('ANA');
    await page.waitForSelector('.global-section');
    expect(await page.$$eval('.person-name', (els) => els.map((el) => el.textContent))).toEqual(['Ana']);
    expect(await page.$$eval('.person-chats .chip', (els) => els.map((el) => el.textContent))).toEqual([
      MEDIA_CHAT.title,
      OTHER_CHAT.title,
    ]);
    await page.getByRole('button', { name: MEDIA_CHAT.title, exact: true }).click();
    await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, MEDIA_CHAT.title);
    expect(await page.getByRole('combobox', { name: 'Filtrar por remitente' }).inputValue()).toBe('Ana');
    // Results stay for the next choice.
    await page.getByRole('button', { name: OTHER_CHAT.title, exact: true }).click();
    await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, OTHER_CHAT.title);
    expect(await page.getByRole('combobox', { name: 'Filtrar por remitente' }).inputValue()).toBe('Ana');
    expect(await page.$$eval('.msg-row .bubble', (els) => els.length)).toBe(1);
  });

  it('jumps to a message hit, again on a second press, and gives back the chat list after Escape', async () => {
    await openWithChats();
    await field().fill('mate');
    await page.waitForSelector('.hit-row');
    expect(await page.textContent('.global-count')).toBe('2');
    expect(await page.$$eval('.global-chat-group > h4', (els) => els.map((el) => el.textContent))).toEqual([
      MEDIA_CHAT.title,
      OTHER_CHAT.title,
    ]);
    expect(await page.$$eval('.hit-snippet mark', (els) => els.map((el) => el.textContent))).toEqual(['mate', 'mate']);

    const hit = page.locator('.global-chat-group', { hasText: MEDIA_CHAT.title }).locator('.hit-row');
    await hit.click();
    await page.waitForFunction((t) => document.querySelector('.chat-id h2')?.textContent === t, MEDIA_CHAT.title);
    await page.waitForSelector('.bubble.active');
    expect(await page.textContent('.bubble.active')).toContain('te paso todo lo del mate');

    // Scrolled away, the same hit pressed again brings the message back.
    await page.evaluate(() => document.querySelector('.chat-scroll')!.scrollTo(0, 1e6));
    await hit.click();
    await page.waitForSelector('.bubble.active');
    expect(await page.locator('.bubble.active').isVisible()).toBe(true);

    await field().focus();
    await field().press('Escape');
    expect(await field().inputValue()).toBe('');
    await page.waitForSelector('.chat-item');
    expect(await page.$('.hit-row')).toBeNull();
  });

  it('focuses the field with its text selected on Ctrl+K, and shows the notice when nothing matches', async () => {
    await openWithChats();
    await field().fill('zzzz');
    await page.locator('.chat-scroll').click();
    await page.keyboard.press('Control+K');
    expect(
      await page.evaluate(() => {
        const input = document.activeElement as HTMLInputElement;
        return [input.getAttribute('aria-label'), input.selectionStart, input.selectionEnd];
      }),
    ).toEqual(['Buscar en todos los chats', 0, 4]);
    await page.waitForSelector('.global-empty');
    expect(await page.textContent('.sidebar-list')).toBe('Sin coincidencias en ningún chat');
  });
});
