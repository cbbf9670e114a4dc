// @vitest-environment happy-dom
// The gallery on a chat parsed by the engine, with its media map: tabs and counts, month headers, going to a
// message, the lightbox control, documents and links.
import { act, fireEvent, render, screen, within } from '@testing-library/preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine/module';
import { EngineChat } from '../../engine/engineChat';
import { mediaMapOf } from '../../import/testing/mediaMapOf';
import { GalleryPanel } from './GalleryPanel';

beforeAll(async () => {
  await initEngine();
  // happy-dom lays nothing out: the lists' viewports get a size, so the virtualizer renders their first rows.
  for (const [property, px] of [
    ['clientHeight', 600],
    ['clientWidth', 340],
  ] as const) {
    Object.defineProperty(HTMLElement.prototype, property, { configurable: true, get: () => px });
  }
});

// Photos in March (two) and May, a video in May whose file the export left out, a voice note, a document and
// links (one in a photo's caption, one without a scheme).
const TEXT = [
  '04/03/24, 09:00 - Ana: IMG-1.jpg (archivo adjunto)',
  'mirá https://example.com/a',
  '04/03/24, 09:05 - Beto: IMG-2.jpg (archivo adjunto)',
  '05/03/24, 10:00 - Beto: PTT-1.opus (archivo adjunto)',
  '06/05/24, 10:00 - Ana: IMG-3.jpg (archivo adjunto)',
  '06/05/24, 10:01 - Ana: VID-1.mp4 (archivo adjunto)',
  '06/05/24, 11:00 - Beto: informe.pdf (archivo adjunto)',
  '07/05/24, 12:00 - Ana: www.example.org y http://example.net',
  '08/05/24, 12:00 - Ana: chau',
].join('\n');

function show(overrides: Partial<Parameters<typeof GalleryPanel>[0]> = {}) {
  const chat = EngineChat.parse(TEXT).parsed;
  const media = mediaMapOf(
    ['IMG-1.jpg', 'IMG-2.jpg', 'IMG-3.jpg', 'PTT-1.opus', 'informe.pdf'].map((n) => [n, `blob:${n}`] as const),
  );
  const props = { chat, mediaMap: media, onGoToMessage: vi.fn(), onOpenImage: vi.fn(), onClose: vi.fn(), ...overrides };
  render(<GalleryPanel {...props} />);
  return props;
}

const tab = (name: RegExp) => screen.getByRole('tab', { name });

describe('GalleryPanel', () => {
  it('names its tabs with their counts, the links once read', async () => {
    show();
    expect(screen.getByRole('complementary', { name: 'Archivos del chat' })).toBeTruthy();
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual([
      'Fotos y videos 4',
      'Audios 1',
      'Documentos 1',
      'Enlaces 3',
    ]);
    expect(tab(/^Fotos y videos/).getAttribute('aria-selected')).toBe('true');
  });

  it('lists photos and videos in message order under month headers; an item goes to its message, a second control opens the lightbox', async () => {
    const props = show();
    const grid = screen.getByRole('tabpanel');
    expect([...grid.querySelectorAll('.gallery-month')].map((h) => h.textContent)).toEqual([
      'Marzo de 2024',
      'Mayo de 2024',
    ]);
    const items = within(grid).getAllByRole('button', { name: /^Ir al mensaje: / });
    expect(items.map((b) => b.getAttribute('aria-label'))).toEqual([
      'Ir al mensaje: IMG-1.jpg',
      'Ir al mensaje: IMG-2.jpg',
      'Ir al mensaje: IMG-3.jpg',
      'Ir al mensaje: VID-1.mp4',
    ]);
    fireEvent.click(items[2]);
    expect(props.onGoToMessage).toHaveBeenCalledWith(3);
    // The video's file is missing: its tile says so, and has no lightbox control.
    expect(items[3].parentElement?.textContent).toContain('No incluido en el export');
    // The entries are read as their tiles show.
    fireEvent.click(await within(grid).findByRole('button', { name: 'Ver IMG-2.jpg' }));
    expect(props.onOpenImage).toHaveBeenCalledWith('blob:IMG-2.jpg', 'IMG-2.jpg');
    expect(within(grid).queryByRole('button', { name: 'Ver VID-1.mp4' })).toBeNull();
  });

  it('lists documents with "Guardar", and links newest first opening outside', async () => {
    const props = show();
    fireEvent.click(tab(/^Documentos/));
    const doc = screen.getByRole('tabpanel');
    expect(doc.textContent).toContain('informe.pdf');
    expect(within(doc).getByRole('button', { name: 'Guardar informe.pdf' }).textContent).toBe('Guardar');
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    fireEvent.click(tab(/^Enlaces/));
    const links = within(screen.getByRole('tabpanel')).getAllByRole('link');
    expect(links.map((a) => [a.textContent, a.getAttribute('href'), a.getAttribute('target')])).toEqual([
      ['www.example.org', 'https://www.example.org', '_blank'],
      ['http://example.net', 'http://example.net', '_blank'],
      ['https://example.com/a', 'https://example.com/a', '_blank'],
    ]);
    fireEvent.click(
      within(screen.getByRole('tabpanel')).getByRole('button', { name: 'Ir al mensaje: https://example.com/a' }),
    );
    expect(props.onGoToMessage).toHaveBeenCalledWith(0);
  });

  it('moves between tabs with the arrow keys and shows an empty tab as such', () => {
    const chat = EngineChat.parse('04/03/24, 09:00 - Ana: hola').parsed;
    render(
      <GalleryPanel
        chat={chat}
        mediaMap={mediaMapOf()}
        onGoToMessage={vi.fn()}
        onOpenImage={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByText('No hay fotos ni videos en este chat')).toBeTruthy();
    fireEvent.keyDown(tab(/^Fotos/), { key: 'ArrowRight' });
    expect(tab(/^Audios/).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('No hay audios en este chat')).toBeTruthy();
  });
});
