// The shortcut hints in Chromium against the built page: Ctrl+ where the platform's modifier is Control, ⌘ only on
// macOS, and the keys they name focus their fields.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEMO_ZIP, openApp, pickZips, useBuiltPage } from './support/suite';

const { server, newPage } = useBuiltPage();

async function openDemo(platform: string | null): Promise<Page> {
  const page = await newPage({ viewport: { width: 1280, height: 840 } });
  if (platform !== null) {
    await page.addInitScript(
      (value) => Object.defineProperty(Navigator.prototype, 'platform', { get: () => value }),
      platform,
    );
  }
  await openApp(page, server.url);
  await pickZips(page, [DEMO_ZIP]);
  await page.waitForSelector('.msg-row');
  return page;
}

const hints = (page: Page) =>
  Promise.all([
    page.getAttribute('input[aria-label="Buscar en el chat"]', 'placeholder'),
    page.getAttribute('input[aria-label="Buscar en todos los chats"]', 'placeholder'),
  ]);

describe('shortcut hints', () => {
  it('read Ctrl+F and Ctrl+K on Linux, and the keys focus their fields', async () => {
    const page = await openDemo(null);
    expect(await page.evaluate(() => navigator.platform)).toMatch(/^Linux/);
    expect(await hints(page)).toEqual([
      'Buscar mensajes, personas o archivos…  (Ctrl+F · Enter siguiente · Shift+Enter anterior)',
      'Buscar en todos los chats… (Ctrl+K)',
    ]);
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await page.keyboard.press('Control+f');
    expect(await focused()).toBe('Buscar en el chat');
    await page.keyboard.press('Control+k');
    expect(await focused()).toBe('Buscar en todos los chats');
    await page.close();
  });

  it('read ⌘F and ⌘K on macOS', async () => {
    const page = await openDemo('MacIntel');
    expect(await hints(page)).toEqual([
      'Buscar mensajes, personas o archivos…  (⌘F · Enter siguiente · Shift+Enter anterior)',
      'Buscar en todos los chats… (⌘K)',
    ]);
    await page.close();
  });
});
