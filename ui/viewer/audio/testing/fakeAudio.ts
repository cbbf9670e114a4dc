// A media element stand-in for tests: state the test sets, notifications the test fires.
import type { AudioPlayerElement } from '../AudioRegistry';

export class FakeAudio extends EventTarget implements AudioPlayerElement {
  paused = true;
  duration = NaN;
  preload: HTMLMediaElement['preload'] = 'none';
  readyState = 0;
  src: string | null;
  /** Every position set, in order (seeks). */
  readonly seeks: number[] = [];
  private position = 0;
  private rate = 1;

  constructor(url: string) {
    super();
    this.src = url;
  }

  get currentTime(): number {
    return this.position;
  }
  set currentTime(value: number) {
    this.position = value;
    this.seeks.push(value);
  }

  get playbackRate(): number {
    return this.rate;
  }
  set playbackRate(value: number) {
    this.rate = value;
    this.emit('ratechange');
  }

  play(): Promise<void> {
    this.paused = false;
    this.emit('play');
    return Promise.resolve();
  }
  pause(): void {
    if (this.paused) return;
    this.paused = true;
    this.emit('pause');
  }
  removeAttribute(name: string): void {
    if (name === 'src') this.src = null;
  }
  load(): void {}

  /** Sets fields, then fires the notification `type`. */
  emit(type: string, change: Partial<Pick<FakeAudio, 'duration' | 'readyState' | 'paused'>> = {}): void {
    Object.assign(this, change);
    this.dispatchEvent(new Event(type));
  }
}

/** A recording length reader that answers `lengths[url]` (undefined: not a recording it can read). */
export function fakeLengths(lengths: Record<string, number> = {}) {
  return (url: string) => Promise.resolve(lengths[url]);
}

/** A registry factory that keeps every fake it made. */
export function fakeAudioFactory() {
  const made: FakeAudio[] = [];
  return {
    made,
    create: (url: string) => {
      const audio = new FakeAudio(url);
      made.push(audio);
      return audio;
    },
  };
}
