// "Archivos del chat": the chat's photos and videos, audios, documents and links in four tabs, each item
// leading back to its message. The whole chat is listed: the filters do not apply.
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { ParsedChat } from '../../engine/types';
import type { MediaMap } from '../../import/archiveMedia';
import { EmptyState } from '../../workspace/EmptyState';
import { formatCount } from '../../workspace/format';
import { SidePanel } from '../stats/SidePanel';
import { AudioRows } from './AudioRows';
import { chatLinks } from './chatLinks';
import type { ChatLink } from './chatLinks';
import { DocumentRows } from './DocumentRows';
import { galleryIds } from './galleryItems';
import { LinkRows } from './LinkRows';
import { MediaGrid } from './MediaGrid';
import './gallery.css';

export const GALLERY_TITLE = 'Archivos del chat';

export interface GalleryPanelProps {
  chat: ParsedChat;
  mediaMap: MediaMap;
  /** Shows message `id` in the timeline as the active message (clearing filters that hide it). */
  onGoToMessage: (id: number) => void;
  onOpenImage: (url: string, name: string) => void;
  onClose: () => void;
}

type Tab = 'media' | 'audio' | 'docs' | 'links';

const TABS: readonly { tab: Tab; name: string; empty: string }[] = [
  { tab: 'media', name: 'Fotos y videos', empty: 'No hay fotos ni videos en este chat' },
  { tab: 'audio', name: 'Audios', empty: 'No hay audios en este chat' },
  { tab: 'docs', name: 'Documentos', empty: 'No hay documentos en este chat' },
  { tab: 'links', name: 'Enlaces', empty: 'No hay enlaces en este chat' },
];

export function GalleryPanel(props: GalleryPanelProps) {
  return (
    <SidePanel title={GALLERY_TITLE} onClose={props.onClose}>
      <GalleryTabs {...props} />
    </SidePanel>
  );
}

function GalleryTabs({ chat, mediaMap, onGoToMessage, onOpenImage }: GalleryPanelProps) {
  const [tab, setTab] = useState<Tab>('media');
  const ids = useMemo(() => galleryIds(chat.columns), [chat]);
  // The links need the texts: they are read once the panel is on screen, so its first paint does not wait.
  const [links, setLinks] = useState<readonly ChatLink[] | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setLinks(chatLinks(chat, [ids.media, ids.audio, ids.docs])), 0);
    return () => clearTimeout(timer);
  }, [chat, ids]);

  const counts: Record<Tab, number | null> = {
    media: ids.media.length,
    audio: ids.audio.length,
    docs: ids.docs.length,
    links: links === null ? null : links.length,
  };
  const current = TABS.find((t) => t.tab === tab) ?? TABS[0];
  const onKeyDown = (event: KeyboardEvent) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = TABS[(TABS.indexOf(current) + step + TABS.length) % TABS.length];
    setTab(next.tab);
    document.getElementById(`gallery-tab-${next.tab}`)?.focus();
  };

  let body;
  if (counts[tab] === 0) body = <EmptyState title={current.empty} />;
  else if (tab === 'media')
    body = (
      <MediaGrid
        chat={chat}
        ids={ids.media}
        mediaMap={mediaMap}
        onGoToMessage={onGoToMessage}
        onOpenImage={onOpenImage}
      />
    );
  else if (tab === 'audio')
    body = <AudioRows chat={chat} ids={ids.audio} mediaMap={mediaMap} onGoToMessage={onGoToMessage} />;
  else if (tab === 'docs')
    body = <DocumentRows chat={chat} ids={ids.docs} mediaMap={mediaMap} onGoToMessage={onGoToMessage} />;
  else body = links === null ? null : <LinkRows chat={chat} links={links} onGoToMessage={onGoToMessage} />;

  return (
    <>
      <div class="gallery-tabs" role="tablist" aria-label={GALLERY_TITLE} onKeyDown={onKeyDown}>
        {TABS.map((t) => (
          <button
            key={t.tab}
            id={`gallery-tab-${t.tab}`}
            type="button"
            role="tab"
            class={t.tab === tab ? 'gallery-tab active' : 'gallery-tab'}
            aria-selected={t.tab === tab}
            aria-controls="gallery-tabpanel"
            tabIndex={t.tab === tab ? 0 : -1}
            onClick={() => setTab(t.tab)}
          >
            {t.name}
            {counts[t.tab] === null ? null : (
              <span class="gallery-tab-count">{` ${formatCount(counts[t.tab] ?? 0)}`}</span>
            )}
          </button>
        ))}
      </div>
      <div id="gallery-tabpanel" class="gallery-body" role="tabpanel" aria-labelledby={`gallery-tab-${tab}`}>
        {body}
      </div>
    </>
  );
}
