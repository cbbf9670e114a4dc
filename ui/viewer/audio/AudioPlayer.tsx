// The compact player of a voice note or other audio: play/pause, position slider, times and speed.
import { useEffect, useState } from 'preact/hooks';
import { formatPlaybackTime } from '../../workspace/format';
import { useAudioRegistry, type AudioPlayerElement, type AudioRegistry } from './AudioRegistry';
import type { ByteReader } from './mediaBytes';
import { nextPlaybackRate, rateLabel } from './playbackRates';

interface PlayerState {
  playing: boolean;
  /** Seconds. */
  position: number;
  /** Seconds, as the media element reports it; 0 while unknown. */
  duration: number;
  /** Seconds, read from the recording's own bytes; wins over `duration` (see AudioRegistry.playerFor). */
  streamLength: number | undefined;
  rate: number;
}

function stateOf(registry: AudioRegistry, player: AudioPlayerElement): PlayerState {
  return {
    playing: !player.paused,
    position: player.currentTime,
    duration: Number.isFinite(player.duration) ? player.duration : 0,
    streamLength: registry.streamLength(player),
    rate: player.playbackRate,
  };
}

const HAVE_METADATA = 1;

/** Follows `player`'s notifications into `update` until the returned function is called. */
function follow(
  registry: AudioRegistry,
  player: AudioPlayerElement,
  update: (change: Partial<PlayerState>) => void,
): () => void {
  let following = true;
  const checkDuration = () => {
    if (player.duration === Infinity && player.paused && player.currentTime === 0) {
      void registry.settleDuration(player).then((duration) => {
        if (following) update({ duration, position: 0 });
      });
    } else if (Number.isFinite(player.duration)) {
      update({ duration: player.duration });
    }
  };
  const handlers: [string, () => void][] = [
    ['play', () => update({ playing: true })],
    ['pause', () => update({ playing: false })],
    ['timeupdate', () => update({ position: player.currentTime })],
    ['durationchange', () => Number.isFinite(player.duration) && update({ duration: player.duration })],
    // Another view of the same player may have changed the speed.
    ['ratechange', () => update({ rate: player.playbackRate })],
    ['loadedmetadata', checkDuration],
    [
      'ended',
      () => {
        update({ playing: false, position: 0 });
        player.currentTime = 0;
      },
    ],
  ];
  for (const [type, handler] of handlers) player.addEventListener(type, handler);
  if (player.readyState >= HAVE_METADATA) checkDuration();
  void registry.whenStreamLength(player).then((streamLength) => {
    if (following && streamLength !== undefined) update({ streamLength });
  });
  return () => {
    following = false;
    for (const [type, handler] of handlers) player.removeEventListener(type, handler);
  };
}

export function PlayIcon() {
  return (
    <svg width="15" height="15" viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      <path d="M8 5v14l11-7z" />
    </svg>
  );
}

export function PauseIcon() {
  return (
    <svg width="15" height="15" viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      <path d="M7 5h3.5v14H7zM13.5 5H17v14h-3.5z" />
    </svg>
  );
}

export interface AudioPlayerProps {
  /** Media reference of the recording. */
  url: string;
  /** Reads the recording's ends when its address alone cannot (see AudioRegistry.playerFor). */
  bytes?: ByteReader;
}

/** The player of media reference `url`, taken from the registry: its playback outlives this view. */
export function AudioPlayer({ url, bytes }: AudioPlayerProps) {
  const registry = useAudioRegistry();
  const player = registry.playerFor(url, bytes);
  const [shown, setShown] = useState(() => stateOf(registry, player));

  useEffect(() => {
    // Another url (or a player made anew) starts from that player's own state.
    setShown(stateOf(registry, player));
    return follow(registry, player, (change) => setShown((prev) => ({ ...prev, ...change })));
  }, [registry, player]);

  const toggle = () => {
    if (player.paused) {
      registry.claimPlayback(player);
      // A start that fails is not reported: the view shows only what the notifications say.
      player.play().catch(() => undefined);
    } else {
      player.pause();
    }
  };
  const seek = (event: Event) => {
    const value = Number((event.currentTarget as HTMLInputElement).value);
    // A recording that has loaded nothing yet loads now, so the position is there when it plays.
    if (player.preload === 'none') player.preload = 'auto';
    player.currentTime = value;
    setShown((prev) => ({ ...prev, position: value }));
  };
  const cycleRate = () => {
    const rate = nextPlaybackRate(player.playbackRate);
    player.playbackRate = rate;
    setShown((prev) => ({ ...prev, rate }));
  };

  const { playing, rate } = shown;
  const duration = shown.streamLength ?? shown.duration;
  // The element's position can run past a length it misreported; the bar and the times never do.
  const position = duration > 0 ? Math.min(shown.position, duration) : shown.position;
  return (
    <div class="audio-player">
      <button type="button" class="ap-toggle" aria-label={playing ? 'Pausar' : 'Reproducir'} onClick={toggle}>
        {playing ? <PauseIcon /> : <PlayIcon />}
      </button>
      <div class="ap-body">
        <input
          type="range"
          class="ap-seek"
          aria-label="Posición del audio"
          min={0}
          max={duration}
          step={0.1}
          value={Math.min(position, duration)}
          onInput={seek}
        />
        <div class="ap-times">
          <span>{formatPlaybackTime(position)}</span>
          <span>{formatPlaybackTime(duration)}</span>
        </div>
      </div>
      <button
        type="button"
        class="ap-rate"
        aria-label={`Velocidad ${rateLabel(rate)}`}
        title="Velocidad de reproducción"
        onClick={cycleRate}
      >
        {rateLabel(rate)}
      </button>
    </div>
  );
}
