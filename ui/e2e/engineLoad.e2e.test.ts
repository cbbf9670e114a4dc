// The page and its engine in Chromium: the drop screen is drawn before the engine's binary has arrived, and an
// engine that cannot be loaded leaves a Spanish notice on a working page, never a blank window.
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { useBuiltPage } from './support/suite';

const DEMO = fileURLToPath(new URL('../../samples/demo-export.zip', import.meta.url));

const { server, newPage } = useBuiltPage();

describe('the engine beside the first paint', () => {
  it('draws the drop screen while the engine binary is still on its way, then imports once it is there', async () => {
    const page = await newPage();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/*.wasm', async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(`${server.url}/index.html`);
    // The page's own markup shows the drop screen at once; the interface takes it over without the engine.
    await page.waitForFunction(() => performance.getEntriesByName('charlario:started').length > 0);
    expect(await page.textContent('.drop-title')).toBe('Arrastrá los .zip exportados de WhatsApp');
    // An archive picked meanwhile waits for the engine instead of failing.
    await page.setInputFiles('.dropzone input[type=file]', DEMO);
    await page.waitForSelector('.load-status');
    release();
    await page.waitForSelector('.chat-item');
    expect(await page.textContent('.chat-item-title')).toBe('Asado del Sábado');
    await page.close();
  });

  it('shows a Spanish notice when the engine cannot be loaded, and fails imports with it', async () => {
    const page = await newPage();
    await page.route('**/*.wasm', (route) => route.abort());
    await page.goto(`${server.url}/index.html`);
    await page.waitForSelector('.engine-failure');
    expect(await page.textContent('.engine-failure')).toBe(
      '⚠️ No pude cargar el motor de Charlario. Cerrá la ventana y volvé a abrirla.',
    );
    // The technical reason stays at hand for whoever looks closer.
    expect(await page.getAttribute('.engine-failure', 'title')).toMatch(/./);
    expect(await page.isVisible('.dropzone')).toBe(true);
    await page.setInputFiles('.dropzone input[type=file]', DEMO);
    await page.waitForSelector('.drop-error');
    expect(await page.textContent('.drop-error')).toContain('No pude cargar el motor de Charlario');
    await page.close();
  });
});
