// @vitest-environment happy-dom
// The chat's lightbox on a chat parsed by the engine: it steps through the photos the archive has, in message
// order, by its buttons and the arrow keys, names the sender and time of each, and saves under the file's name.
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine/module';
import { EngineChat } from '../../engine/engineChat';
import type { ChatRecord } from '../../import/chatLibrary';
import { mediaMapOf } from '../../import/testing/mediaMapOf';
import { PhotoViewer } from './PhotoViewer';

beforeAll(() => initEngine());

// Four photos, the third of which the export left out, and a video between them.
const TEXT = [
  '04/03/24, 09:00 - Ana: IMG-1.jpg (archivo adjunto)',
  '04/03/24, 09:05 - Beto: IMG-2.jpg (archivo adjunto)',
  '05/03/24, 10:00 - Beto: VID-1.mp4 (archivo adjunto)',
  '06/05/24, 10:00 - Ana: IMG-3.jpg (archivo adjunto)',
  '07/05/24, 21:30 - Beto: IMG-4.jpg (archivo adjunto)',
].join('\n');

function show(start: string) {
  const { parsed } = EngineChat.parse(TEXT);
  const mediaMap = mediaMapOf(
    ['IMG-1.jpg', 'IMG-2.jpg', 'VID-1.mp4', 'IMG-4.jpg'].map((n) => [n, `blob:${n}`] as const),
  );
  const chat = { id: 'c', parsed, mediaMap } as unknown as ChatRecord;
  const onClose = vi.fn();
  render(<PhotoViewer chat={chat} start={{ url: `blob:${start}`, name: start }} onClose={onClose} />);
  return onClose;
}

const shown = () => ({
  name: screen.getByRole('dialog').getAttribute('aria-label'),
  src: screen.getByRole('dialog').querySelector('img')!.getAttribute('src'),
  detail: document.querySelector('.lightbox-detail')?.textContent,
  prev: screen.queryByRole('button', { name: 'Foto anterior' }) !== null,
  next: screen.queryByRole('button', { name: 'Foto siguiente' }) !== null,
});

describe('PhotoViewer', () => {
  it('steps through the photos the archive has, in message order, by buttons and arrow keys', async () => {
    const onClose = show('IMG-2.jpg');
    expect(shown()).toEqual({
      name: 'IMG-2.jpg',
      src: 'blob:IMG-2.jpg',
      detail: 'Beto · 04/03/24 09:05',
      prev: true,
      next: true,
    });

    fireEvent.click(screen.getByRole('button', { name: 'Foto siguiente' }));
    await waitFor(() => expect(shown().src).toBe('blob:IMG-4.jpg'));
    expect(shown()).toMatchObject({ name: 'IMG-4.jpg', detail: 'Beto · 07/05/24 21:30', prev: true, next: false });
    fireEvent.keyDown(document.body, { key: 'ArrowRight' }); // the last: stays
    fireEvent.keyDown(document.body, { key: 'ArrowLeft' });
    fireEvent.keyDown(document.body, { key: 'ArrowLeft' });
    await waitFor(() => expect(shown().src).toBe('blob:IMG-1.jpg'));
    expect(shown()).toMatchObject({ name: 'IMG-1.jpg', detail: 'Ana · 04/03/24 09:00', prev: false, next: true });
    expect(onClose).not.toHaveBeenCalled();
  });

  it('saves the photo shown under its own name', () => {
    show('IMG-4.jpg');
    const save = screen.getByRole('link', { name: 'Guardar' });
    expect([save.getAttribute('href'), save.getAttribute('download')]).toEqual(['blob:IMG-4.jpg', 'IMG-4.jpg']);
  });

  it("shows a picture that is none of the chat's photos alone", () => {
    show('otra.jpg');
    expect(shown()).toEqual({ name: 'otra.jpg', src: 'blob:otra.jpg', detail: undefined, prev: false, next: false });
  });
});
