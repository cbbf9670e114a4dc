// The interface-wide audio players: one per media reference, outliving the views that show them.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';

/** The parts of the web view's media element the players use (a fake in tests). */
export type AudioPlayerElement = Pick<
  HTMLAudioElement,
  | 'paused'
  | 'currentTime'
  | 'duration'
  | 'playbackRate'
  | 'readyState'
  | 'play'
  | 'pause'
  | 'removeAttribute'
  | 'load'
  | 'addEventListener'
  | 'removeEventListener'
>;

/** Far past the end of any recording: seeking there makes the platform work out a length it reported as infinite. */
const SEEK_PAST_END_S = 1e10;

function createAudioElement(url: string): AudioPlayerElement {
  const audio = new Audio();
  // Only the duration until it is played: a chat with hundreds of voice notes reads no audio data.
  audio.preload = 'metadata';
  audio.src = url;
  return audio;
}

export class AudioRegistry {
  private readonly players = new Map<string, AudioPlayerElement>();
  /** Players waiting for a finite duration, with the listener that ends the wait. */
  private readonly lengthWaits = new Map<AudioPlayerElement, { promise: Promise<number>; stop: () => void }>();
  private current: AudioPlayerElement | null = null;

  constructor(private readonly createPlayer: (url: string) => AudioPlayerElement = createAudioElement) {}

  /** The player last started through a player view, or null. */
  get currentPlayer(): AudioPlayerElement | null {
    return this.current;
  }

  /** The player of `url`, created with metadata-only preloading on the first request. */
  playerFor(url: string): AudioPlayerElement {
    let player = this.players.get(url);
    if (player === undefined) {
      const created = this.createPlayer(url);
      // Back to the start at the end, also when no view shows the player then (its bubble scrolled away or
      // another chat is on screen), so the next play and the next view start from 0:00.
      created.addEventListener('ended', () => {
        created.currentTime = 0;
      });
      player = created;
      this.players.set(url, player);
    }
    return player;
  }

  /** Pauses the player that was playing before, if it is another one, and makes `player` the current one. */
  claimPlayback(player: AudioPlayerElement): void {
    if (this.current !== null && this.current !== player) this.current.pause();
    this.current = player;
  }

  /** Stops, empties and forgets the players of `urls`; urls without a player are skipped. */
  releasePlayers(urls: Iterable<string>): void {
    for (const url of urls) {
      const player = this.players.get(url);
      if (player === undefined) continue;
      player.pause();
      if (this.current === player) this.current = null;
      this.lengthWaits.get(player)?.stop();
      this.lengthWaits.delete(player);
      // Detaching the source stops loading and lets the element drop the file before the reference is revoked.
      player.removeAttribute('src');
      player.load();
      this.players.delete(url);
    }
  }

  /**
   * For a player whose length the platform reports as infinite (paused, at 0): seeks far past the end, waits for
   * the finite duration, seeks back to 0 and resolves with that duration. The wait belongs to the player, so the
   * seek back happens even when the view that asked is gone; a second request shares the first wait.
   */
  settleDuration(player: AudioPlayerElement): Promise<number> {
    const pending = this.lengthWaits.get(player);
    if (pending !== undefined) return pending.promise;
    let stop = () => undefined as void;
    const promise = new Promise<number>((resolve) => {
      const onDurationChange = () => {
        if (!Number.isFinite(player.duration)) return;
        stop();
        this.lengthWaits.delete(player);
        player.currentTime = 0;
        resolve(player.duration);
      };
      stop = () => player.removeEventListener('durationchange', onDurationChange);
      player.addEventListener('durationchange', onDurationChange);
    });
    this.lengthWaits.set(player, { promise, stop });
    player.currentTime = SEEK_PAST_END_S;
    return promise;
  }
}

/** The registry the views use; the frame provides the one wired to the chat library. */
export const AudioRegistryContext = createContext<AudioRegistry>(new AudioRegistry());

export function useAudioRegistry(): AudioRegistry {
  return useContext(AudioRegistryContext);
}
