// The interface-wide audio players: one per media reference, outliving the views that show them.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import { urlBytes, type ByteReader } from './mediaBytes';
import { recordingLengthOf } from './recordingLength';

/** The parts of the web view's media element the players use (a fake in tests). */
export type AudioPlayerElement = Pick<
  HTMLAudioElement,
  | 'paused'
  | 'currentTime'
  | 'duration'
  | 'playbackRate'
  | 'preload'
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

/**
 * The length of the recording at `url` read from its bytes (through `bytes` when given), in seconds; undefined
 * when the media element's own report is to be used.
 */
export type RecordingLength = (url: string, bytes?: ByteReader) => Promise<number | undefined>;

function createAudioElement(url: string): AudioPlayerElement {
  const audio = new Audio();
  // Nothing until the recording's own length has been looked for (see playerFor).
  audio.preload = 'none';
  audio.src = url;
  return audio;
}

const lengthFromBytes: RecordingLength = (url, bytes) => recordingLengthOf(bytes ?? urlBytes(url));

interface StreamLength {
  /** Seconds, once read. */
  value?: number;
  readonly settled: Promise<number | undefined>;
}

export class AudioRegistry {
  private readonly players = new Map<string, AudioPlayerElement>();
  /** Players waiting for a finite duration, with the listener that ends the wait. */
  private readonly lengthWaits = new Map<AudioPlayerElement, { promise: Promise<number>; stop: () => void }>();
  private readonly lengths = new Map<AudioPlayerElement, StreamLength>();
  private current: AudioPlayerElement | null = null;

  constructor(
    private readonly createPlayer: (url: string) => AudioPlayerElement = createAudioElement,
    private readonly lengthOf: RecordingLength = lengthFromBytes,
  ) {}

  /** The player last started through a player view, or null. */
  get currentPlayer(): AudioPlayerElement | null {
    return this.current;
  }

  /**
   * The player of `url`, made on the first request. Its length is first read from the recording's own bytes
   * (read through `bytes` when given, else from `url`): an Ogg voice note keeps that length and loads nothing
   * until it is played, as WebKitGTK's metadata-only loading of Ogg reports a wrong length (about 2 s of a 4 s
   * note), clamps seeks to it and plays at one speed; any other recording gets metadata-only preloading.
   */
  playerFor(url: string, bytes?: ByteReader): AudioPlayerElement {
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
      this.lengths.set(player, this.readLength(url, player, bytes));
    }
    return player;
  }

  /** The length read from `player`'s recording in seconds, once known; undefined for other recordings. */
  streamLength(player: AudioPlayerElement): number | undefined {
    return this.lengths.get(player)?.value;
  }

  /** Settles with `streamLength` once the bytes have been looked at. */
  whenStreamLength(player: AudioPlayerElement): Promise<number | undefined> {
    return this.lengths.get(player)?.settled ?? Promise.resolve(undefined);
  }

  private readLength(url: string, player: AudioPlayerElement, bytes: ByteReader | undefined): StreamLength {
    const entry: StreamLength = {
      settled: this.lengthOf(url, bytes)
        .catch(() => undefined)
        .then((seconds) => {
          if (this.players.get(url) !== player) return undefined; // released meanwhile
          if (seconds === undefined) player.preload = 'metadata';
          entry.value = seconds;
          return seconds;
        }),
    };
    return entry;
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
      this.lengths.delete(player);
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
