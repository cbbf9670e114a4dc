// @vitest-environment happy-dom
// Which view an attachment gets, and the lightbox's closing rules.
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine';
import type { Message, MessageType } from '../../engine/types';
import type { MediaRef } from '../../import/archiveReader';
import { mediaMapOf } from '../../import/testing/mediaMapOf';
import { AudioRegistry, AudioRegistryContext } from '../audio/AudioRegistry';
import { fakeAudioFactory } from '../audio/testing/fakeAudio';
import { AttachmentView, audioLabel } from './AttachmentView';
import { Lightbox } from './Lightbox';

vi.mock('./ContactCards', () => ({
  ContactCards: (props: { url: string; fileName: string }) => <div data-contacts={`${props.url} ${props.fileName}`} />,
}));

beforeAll(() => initEngine());

function msg(type: MessageType, attachmentFileName: string): Message {
  return {
    id: 0,
    timestamp: new Date(2024, 2, 5),
    timestampMs: new Date(2024, 2, 5).getTime(),
    sender: 'Ana',
    type,
    text: '',
    attachmentFileName,
  };
}

function show(
  type: MessageType,
  name: string,
  media: MediaRef | undefined = mediaMapOf([[name, 'blob:x']]).get(name),
  onOpenImage = vi.fn(),
) {
  const fake = fakeAudioFactory();
  const view = render(
    <AudioRegistryContext.Provider value={new AudioRegistry(fake.create)}>
      <AttachmentView msg={msg(type, name)} media={media} normQuery="" onOpenImage={onOpenImage} />
    </AudioRegistryContext.Provider>,
  );
  return { ...view, fake, onOpenImage };
}

/** A media entry that never opens, or that fails to. */
function unopened(name: string, failure?: Error): MediaRef & { opens: number } {
  const ref = {
    name,
    type: '',
    url: undefined,
    opens: 0,
    open: () => {
      ref.opens += 1;
      return failure ? Promise.reject(failure) : new Promise<string>(() => undefined);
    },
  };
  return ref;
}

describe('AttachmentView', () => {
  it('shows a photo as a button that opens it, its picture loaded lazily', async () => {
    const { onOpenImage } = show('image', 'IMG-1.jpg');
    const button = screen.getByRole('button', { name: 'Ver IMG-1.jpg' });
    expect(button.className).toBe('att-image');
    await waitFor(() =>
      expect(button.querySelector('img')).toMatchObject({ alt: 'IMG-1.jpg', loading: 'lazy', src: 'blob:x' }),
    );
    fireEvent.click(button);
    expect(onOpenImage).toHaveBeenCalledWith('blob:x', 'IMG-1.jpg');
  });

  it('labels audio by the PTT rule and gives it a player made on demand', async () => {
    expect(['00000003-AUDIO-ptt.opus', 'x-PTT-1.ogg', 'cancion.mp3'].map(audioLabel)).toEqual([
      '🎤 Nota de voz',
      '🎤 Nota de voz',
      '🎵 Audio',
    ]);
    const { container, fake } = show('audio', 'PTT-20240305.opus');
    expect(container.querySelector('.att-audio > .att-label')?.textContent).toBe('🎤 Nota de voz');
    await waitFor(() => expect(container.querySelector('.att-audio > .audio-player')).not.toBeNull());
    expect(fake.made.map((audio) => audio.src)).toEqual(['blob:x']);
  });

  it('shows a video with the platform controls, preloading metadata only', async () => {
    const video = show('video', 'VID.mp4').container.querySelector('video')!;
    await waitFor(() => expect(video.getAttribute('src')).toBe('blob:x'));
    expect([video.className, video.controls, video.getAttribute('preload')]).toEqual(['att-video', true, 'metadata']);
  });

  it('sends .vcf in any case to the contact cards, and saves other documents under their name', async () => {
    const cards = show('doc', 'AGENDA.VCF').container;
    await waitFor(() =>
      expect(cards.querySelector('[data-contacts]')?.getAttribute('data-contacts')).toBe('blob:x AGENDA.VCF'),
    );
    const link = show('doc', 'informe.pdf').container.querySelector('a.att-doc')!;
    await waitFor(() =>
      expect([link.getAttribute('href'), link.getAttribute('download')]).toEqual(['blob:x', 'informe.pdf']),
    );
    expect(link.querySelector('.att-doc-icon')?.getAttribute('aria-hidden')).toBe('true');
  });

  it('keeps each kind in its box without a source while its entry opens', () => {
    const rows = [
      ['image', 'IMG-1.jpg', 'button.att-image img:not([src])'],
      ['audio', 'PTT-1.opus', '.att-audio > .att-label'],
      ['video', 'VID-1.mp4', 'video.att-video:not([src])'],
      ['doc', 'Tío.vcf', '.contact-loading'],
      ['doc', 'informe.pdf', 'a.att-doc:not([href])'],
    ] as const;
    for (const [type, name, selector] of rows) {
      const media = unopened(name);
      const { container, fake } = show(type, name, media);
      expect(container.querySelector(selector)).not.toBeNull();
      expect(container.querySelector('.audio-player, .attachment-missing')).toBeNull();
      expect(fake.made).toHaveLength(0);
      expect(media.opens).toBe(1);
    }
  });

  it('shows an entry that cannot be read as missing', async () => {
    for (const type of ['image', 'audio', 'video', 'doc'] as const) {
      const { container } = show(type, `roto.${type}`, unopened(`roto.${type}`, new Error('se superpone')));
      await waitFor(() =>
        expect(container.querySelector('.attachment-missing .att-name')?.textContent).toBe(`roto.${type}`),
      );
    }
  });

  it('announces a file the export left out, with its name highlighted', () => {
    const fake = fakeAudioFactory();
    render(
      <AudioRegistryContext.Provider value={new AudioRegistry(fake.create)}>
        <AttachmentView msg={msg('audio', 'Nota-PTT.opus')} normQuery="nota" onOpenImage={vi.fn()} />
      </AudioRegistryContext.Provider>,
    );
    const box = document.querySelector('.attachment-missing')!;
    expect(box.querySelector('.att-missing-label')?.textContent).toBe('Adjunto no incluido en el export');
    expect(box.querySelector('.att-name mark')?.textContent).toBe('Nota');
    expect(fake.made).toHaveLength(0);
  });
});

describe('Lightbox', () => {
  it('closes on Escape anywhere and on clicks outside the picture, not on the picture', () => {
    const onClose = vi.fn();
    render(<Lightbox url="blob:p" name="IMG-2.jpg" onClose={onClose} />);
    const dialog = screen.getByRole('dialog', { name: 'IMG-2.jpg' });
    fireEvent.click(screen.getByRole('img', { name: 'IMG-2.jpg' }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(dialog);
    fireEvent.click(dialog.querySelector('.lightbox-name')!);
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar' }));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(4);
  });
});
