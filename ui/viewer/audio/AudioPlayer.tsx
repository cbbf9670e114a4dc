// The compact player of a voice note or other audio: play/pause, position slider, times and speed.
import { useEffect, useState } from 'preact/hooks';
import { formatPlaybackTime } from '../../workspace/format';
import { useAudioRegistry, type AudioPlayerElement, type AudioRegistry } from './AudioRegistry';
import { nextPlaybackRate, rateLabel } from './playbackRates';

interface PlayerState {
  playing: boolean;
  /** Seconds. */
  position: number;
  /** Seconds; 0 while unknown. */
  duration: number;
  rate: number;
}

function stateOf(player: AudioPlayerElement): PlayerState {
  return {
    playing: !player.paused,
    position: player.currentTime,
    duration: Number.isFinite(player.duration) ? player.duration : 0,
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

/** The player of media reference `url`, taken from the registry: its playback outlives this view. */
export function AudioPlayer({ url }: { url: string }) {
  const registry = useAudioRegistry();
  const player = registry.playerFor(url);
  const [shown, setShown] = useState(() => stateOf(player));

  useEffect(() => {
    // Another url (or a player made anew) starts from that player's own state.
    setShown(stateOf(player));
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
    player.currentTime = value;
    setShown((prev) => ({ ...prev, position: value }));
  };
  const cycleRate = () => {
    const rate = nextPlaybackRate(player.playbackRate);
    player.playbackRate = rate;
    setShown((prev) => ({ ...prev, rate }));
  };

  const { playing, position, duration, rate } = shown;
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
