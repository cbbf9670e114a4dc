// The chat at a glance: the top bar's two buttons and the one panel they open beside the timeline.
import type { ChatRecord } from '../../import/chatLibrary';
import { StrokeIcon } from '../StrokeIcon';
import { StatsPanel, STATS_TITLE } from '../stats/StatsPanel';
import { GALLERY_TITLE, GalleryPanel } from './GalleryPanel';

/** Which panel is open beside the timeline, or null. */
export type Glance = 'gallery' | 'stats' | null;

const BUTTONS: readonly { glance: Exclude<Glance, null>; title: string; path: string }[] = [
  // A picture: frame, sun and hill.
  { glance: 'gallery', title: GALLERY_TITLE, path: 'M4 5h16v14H4zM4 16l5-5 4 4 3-3 4 4M15.5 9.5h.01' },
  // Three columns on a base line.
  { glance: 'stats', title: STATS_TITLE, path: 'M4 20h16M7 16v-5M12 16V6M17 16v-8' },
];

export function GlanceButtons({ open, onToggle }: { open: Glance; onToggle: (glance: Glance) => void }) {
  return (
    <>
      {BUTTONS.map((b) => (
        <button
          key={b.glance}
          type="button"
          class={open === b.glance ? 'btn-icon topbar-toggle open' : 'btn-icon topbar-toggle'}
          aria-label={b.title}
          title={b.title}
          aria-pressed={open === b.glance}
          onClick={() => onToggle(open === b.glance ? null : b.glance)}
        >
          <StrokeIcon path={b.path} />
        </button>
      ))}
    </>
  );
}

export interface GlancePanelProps {
  open: Glance;
  chat: ChatRecord;
  onGoToMessage: (id: number) => void;
  onOpenImage: (url: string, name: string) => void;
  onClose: () => void;
}

export function GlancePanel({ open, chat, onGoToMessage, onOpenImage, onClose }: GlancePanelProps) {
  if (open === 'stats') return <StatsPanel chat={chat.parsed} onClose={onClose} />;
  if (open === 'gallery')
    return (
      <GalleryPanel
        chat={chat.parsed}
        mediaMap={chat.mediaMap}
        onGoToMessage={onGoToMessage}
        onOpenImage={onOpenImage}
        onClose={onClose}
      />
    );
  return null;
}
