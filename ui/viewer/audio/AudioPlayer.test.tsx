// @vitest-environment happy-dom
// The player view over fake media elements: notifications, the toggle, speed, slider and the infinite-length check.
import { act, fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { AudioPlayer } from './AudioPlayer';
import { AudioRegistry, AudioRegistryContext } from './AudioRegistry';
import { nextPlaybackRate } from './playbackRates';
import { fakeAudioFactory, fakeLengths } from './testing/fakeAudio';

function setup(urls: string[], lengths: Record<string, number> = {}) {
  const fake = fakeAudioFactory();
  const registry = new AudioRegistry(fake.create, fakeLengths(lengths));
  const view = render(
    <AudioRegistryContext.Provider value={registry}>
      {urls.map((url, i) => (
        <AudioPlayer key={i} url={url} />
      ))}
    </AudioRegistryContext.Provider>,
  );
  return { fake, registry, view };
}

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
const times = () => [...document.querySelectorAll('.ap-times')].map((el) => el.textContent);
const toggles = () => screen.getAllByRole('button', { name: /^(Reproducir|Pausar)$/ });

describe('nextPlaybackRate', () => {
  it('cycles 1 → 1.5 → 2 → 1, and sends a speed outside the list to 1', () => {
    expect([1, 1.5, 2, 0.75].map(nextPlaybackRate)).toEqual([1.5, 2, 1, 1]);
  });
});

describe('AudioPlayer', () => {
  it('shares one player between two views of the same file, and shows what its notifications say', async () => {
    const { fake } = setup(['blob:a', 'blob:a']);
    expect(fake.made).toHaveLength(1);
    const audio = fake.made[0];
    act(() => audio.emit('loadedmetadata', { duration: 65, readyState: 1 }));
    expect(times()).toEqual(['0:001:05', '0:001:05']);
    await act(async () => void fireEvent.click(toggles()[0]));
    expect(toggles().map((b) => b.getAttribute('aria-label'))).toEqual(['Pausar', 'Pausar']);
    act(() => {
      audio.currentTime = 12.4;
      audio.emit('timeupdate');
    });
    expect(times()[1]).toBe('0:121:05');
    expect((document.querySelector('.ap-seek') as HTMLInputElement).value).toBe('12.4');
    // The end: back to 0:00 and the play icon; the next play starts from the beginning.
    act(() => audio.emit('ended', { paused: true }));
    expect(audio.currentTime).toBe(0);
    expect(times()[0]).toBe('0:001:05');
    expect(toggles()[0].getAttribute('aria-label')).toBe('Reproducir');
  });

  it('pauses the other voice note when one is started', async () => {
    const { fake } = setup(['blob:a', 'blob:b']);
    await act(async () => void fireEvent.click(toggles()[0]));
    await act(async () => void fireEvent.click(toggles()[1]));
    expect(fake.made.map((audio) => audio.paused)).toEqual([true, false]);
    expect(toggles().map((b) => b.getAttribute('aria-label'))).toEqual(['Reproducir', 'Pausar']);
  });

  it('cycles the speed on the player, and a view made again shows the live state', async () => {
    const { fake, registry, view } = setup(['blob:a']);
    const rate = () => screen.getByRole('button', { name: /^Velocidad/ });
    expect(rate().textContent).toBe('1×');
    fireEvent.click(rate());
    expect(rate()).toMatchObject({ textContent: '1.5×', title: 'Velocidad de reproducción' });
    expect(rate().getAttribute('aria-label')).toBe('Velocidad 1.5×');
    fireEvent.click(rate());
    expect(fake.made[0].playbackRate).toBe(2);
    await act(async () => void fireEvent.click(toggles()[0]));
    fake.made[0].currentTime = 30;
    view.unmount();

    render(
      <AudioRegistryContext.Provider value={registry}>
        <AudioPlayer url="blob:a" />
      </AudioRegistryContext.Provider>,
    );
    expect(fake.made).toHaveLength(1);
    expect(rate().textContent).toBe('2×');
    expect(toggles()[0].getAttribute('aria-label')).toBe('Pausar');
    expect(times()[0]).toMatch(/^0:30/);
    fireEvent.click(rate());
    expect(rate().textContent).toBe('1×');
  });

  it('moves the player and the shown position with the slider, capped at the duration', () => {
    const { fake } = setup(['blob:a']);
    act(() => fake.made[0].emit('durationchange', { duration: 10 }));
    const seek = screen.getByRole('slider', { name: 'Posición del audio' }) as HTMLInputElement;
    expect([seek.min, seek.max, seek.step]).toEqual(['0', '10', '0.1']);
    seek.value = '4.5';
    fireEvent.input(seek);
    expect(fake.made[0].currentTime).toBe(4.5);
    expect(times()[0]).toMatch(/^0:04/);
  });

  it('works out an infinite length and seeks back to 0 even when the view is gone', async () => {
    const { fake, view } = setup(['blob:a']);
    const audio = fake.made[0];
    act(() => audio.emit('loadedmetadata', { duration: Infinity, readyState: 1 }));
    expect(audio.seeks).toEqual([1e10]);
    expect(times()[0]).toBe('0:000:00');
    view.unmount();
    audio.currentTime = 9.25; // the platform has run to the real end
    audio.emit('durationchange', { duration: 9.25 });
    await Promise.resolve();
    expect(audio.seeks.at(-1)).toBe(0);
  });

  it('shows the worked-out length in a view that stays, and leaves a playing recording alone', async () => {
    const { fake } = setup(['blob:a', 'blob:b']);
    const [a, b] = fake.made;
    act(() => a.emit('loadedmetadata', { duration: Infinity, readyState: 1 }));
    await act(async () => a.emit('durationchange', { duration: 125 }));
    expect(times()[0]).toBe('0:002:05');
    expect(a.currentTime).toBe(0);

    await act(async () => void fireEvent.click(toggles()[1]));
    act(() => b.emit('loadedmetadata', { duration: Infinity, readyState: 1 }));
    expect(b.seeks).toEqual([]);
  });

  it('shows two views of one player at the same speed, whichever view changed it', async () => {
    const { fake } = setup(['blob:a', 'blob:a']);
    const rates = () => screen.getAllByRole('button', { name: /^Velocidad/ }).map((b) => b.textContent);
    await act(async () => void fireEvent.click(screen.getAllByRole('button', { name: /^Velocidad/ })[1]));
    expect(rates()).toEqual(['1.5×', '1.5×']);
    act(() => void (fake.made[0].playbackRate = 2));
    expect(rates()).toEqual(['2×', '2×']);
  });

  it('shows the length read from the recording before it plays, over what the element reports', async () => {
    const { fake } = setup(['blob:ptt', 'blob:song'], { 'blob:ptt': 4 });
    const [ptt, song] = fake.made;
    await settle();
    expect(times()).toEqual(['0:000:04', '0:000:00']);
    // The voice note loads nothing until played; the other recording loads its metadata as usual.
    expect([ptt.preload, song.preload]).toEqual(['none', 'metadata']);
    act(() => ptt.emit('durationchange', { duration: 1.9935 }));
    expect(times()[0]).toBe('0:000:04');
    const slider = document.querySelectorAll<HTMLInputElement>('.ap-seek')[0];
    expect(slider.max).toBe('4');
  });

  it('never shows a position past the length, and the bar follows the position', async () => {
    const cases = [
      // stream length, element duration, element position → shown times, bar value
      { length: 47, duration: 1.9935, position: 23.4, times: '0:230:47', bar: '23.4' },
      { length: 4, duration: 4, position: 4.02, times: '0:040:04', bar: '4' },
      { length: undefined, duration: 10, position: 12, times: '0:100:10', bar: '10' },
      { length: undefined, duration: NaN, position: 3, times: '0:030:00', bar: '0' },
    ];
    for (const c of cases) {
      const { fake, view } = setup(['blob:a'], c.length === undefined ? {} : { 'blob:a': c.length });
      await settle();
      const audio = fake.made[0];
      await act(async () => void fireEvent.click(toggles()[0]));
      act(() => {
        audio.emit('durationchange', { duration: c.duration });
        audio.currentTime = c.position;
        audio.emit('timeupdate');
      });
      expect([times()[0], document.querySelector<HTMLInputElement>('.ap-seek')!.value]).toEqual([c.times, c.bar]);
      view.unmount();
    }
  });

  it('makes a voice note that has loaded nothing load when the slider moves before it plays', async () => {
    const { fake } = setup(['blob:ptt'], { 'blob:ptt': 47 });
    await settle();
    const seek = screen.getByRole('slider', { name: 'Posición del audio' }) as HTMLInputElement;
    seek.value = '30';
    fireEvent.input(seek);
    expect(fake.made[0]).toMatchObject({ preload: 'auto', currentTime: 30 });
    expect(times()[0]).toBe('0:300:47');
  });
});
