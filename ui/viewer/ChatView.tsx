// One chat on screen: top bar with its figures, search and filter bars, the timeline (or the empty state)
// with the jump buttons, and the lightbox. Owns the filters, the search, the jump target and the intents.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { DateOrder, MessageType } from '../engine/types';
import type { ChatRecord } from '../import/chatLibrary';
import { EmptyState } from '../workspace/EmptyState';
import { ErrorBoundary } from '../workspace/ErrorBoundary';
import { senderColors } from '../workspace/format';
import type { ViewIntent } from '../workspace/viewIntent';
import { PhotoViewer } from './attachments/PhotoViewer';
import { chatFigures } from './chatFigures';
import { filterChat, NO_FILTERS, type ChatFilters } from './chatFilters';
import { useChatSearch } from './chatSearch';
import { FilterBar } from './FilterBar';
import { GlanceButtons, GlancePanel, type Glance } from './gallery/ChatGlance';
import { JumpButtons } from './JumpButtons';
import type { DaySpan } from './DateField';
import { chatDays, JumpToDate } from './JumpToDate';
import { MessageList, type MessageListHandle } from './MessageList';
import { SearchBar } from './SearchBar';
import { SenderColorContext } from './senderColorContext';
import { positionOfId, wholeChatList } from './shownList';

export interface ChatViewProps {
  chat: ChatRecord;
  intent: ViewIntent | null;
  /** The date order the chat is being parsed again in, shown in its place until the new parse arrives. */
  pendingDateOrder?: DateOrder | null;
  onDateOrderChange: (order: DateOrder) => void;
  onToggleSidebar: () => void;
  /** Who the person is when the view opens ("" for nobody), and where their choices are kept beyond the view. */
  initialMeSender?: string;
  onMeSenderChange?: (sender: string) => void;
}

interface LightboxImage {
  readonly url: string;
  readonly name: string;
}

export function ChatView({
  chat,
  intent,
  pendingDateOrder = null,
  onDateOrderChange,
  onToggleSidebar,
  initialMeSender = '',
  onMeSenderChange,
}: ChatViewProps) {
  const { messages, senders, dateOrderAmbiguous } = chat.parsed;
  const [filters, setFilters] = useState<ChatFilters>(NO_FILTERS);
  const [meSender, setMeSenderHere] = useState(initialMeSender);
  const setMeSender = (sender: string) => {
    setMeSenderHere(sender);
    onMeSenderChange?.(sender);
  };
  const [lightbox, setLightbox] = useState<LightboxImage | null>(null);
  const [glance, setGlance] = useState<Glance>(null);
  // The target of the last jump, and a count of jumps so that asking for the same message again scrolls again;
  // `day` when the jump was to a date, which puts the day's divider at the top instead of centring the message.
  const [jump, setJump] = useState({ id: -1, count: 0, day: false });
  const listRef = useRef<MessageListHandle>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  const whole = useMemo(() => wholeChatList(chat.parsed), [chat.parsed]);
  const shown = useMemo(() => filterChat(chat.parsed, filters, whole), [chat.parsed, filters, whole]);
  const shownCount = shown.ids.length;
  // The chat's first and last days bound the date fields' calendars: one pass over its times, when first asked.
  const span = useMemo(() => {
    let days: DaySpan | null = null;
    return () => (days ??= chatDays(chat.parsed.columns, messages.length));
  }, [chat.parsed.columns, messages.length]);
  // One colour per sender of this chat, so that no two of its first twelve senders share one.
  const colorOfSender = useMemo(() => senderColors(senders), [senders]);
  const search = useChatSearch(shown, chat.searchIndex);
  const hitPosition = search.currentPosition;
  const activeMessageId = hitPosition >= 0 && hitPosition < shownCount ? shown.ids[hitPosition] : jump.id;

  // Intents apply once each, when a new one arrives (also the one the view is created with); a request's
  // token tells it from the previous one.
  const applied = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (intent === null || intent.token === applied.current) return;
    applied.current = intent.token;
    if (intent.kind === 'jump') {
      setFilters(NO_FILTERS);
      search.clearNow();
      setJump((last) => ({ id: intent.messageId, count: last.count + 1, day: false }));
    } else {
      setFilters((last) => ({ ...last, senderFilter: intent.sender, typeFilter: '' }));
      setJump((last) => ({ id: -1, count: last.count, day: false }));
    }
  }, [intent?.token]);

  // Scrolls follow the timeline's own scroll to the end when it is created in the same update (its effects run
  // first); the jump target goes before the current hit, so a hit wins when both move.
  useLayoutEffect(() => {
    if (jump.id < 0) return;
    const position = positionOfId(shown, jump.id);
    if (position < 0) return;
    if (jump.day) listRef.current?.scrollToDayOf(position);
    else listRef.current?.scrollToMessage(position);
  }, [jump, shown]);
  useLayoutEffect(() => {
    if (hitPosition >= 0) listRef.current?.scrollToMessage(hitPosition);
  }, [search.generation, search.current]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== 'f') return;
      event.preventDefault();
      inputRef.current?.focus();
      inputRef.current?.select();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  // A day within the shown list, so the filters stay; its first shown message becomes the jump target.
  const jumpToDay = (day: string) => {
    const position = listRef.current?.positionOfDay(day) ?? -1;
    if (position >= 0) setJump((last) => ({ id: shown.ids[position], count: last.count + 1, day: true }));
  };

  // A gallery item shows its message as a jump does, clearing the filters only when they hide it.
  const goToMessage = (id: number) => {
    if (positionOfId(shown, id) < 0) setFilters(NO_FILTERS);
    search.clearNow();
    setJump((last) => ({ id, count: last.count + 1, day: false }));
  };

  const setFilter = (change: Partial<ChatFilters>) => setFilters((last) => ({ ...last, ...change }));
  const resultCount = search.results.length;

  return (
    <main class="app">
      <div class="topbar">
        <button
          type="button"
          class="btn-icon sidebar-toggle"
          aria-label="Mostrar u ocultar la lista de chats"
          onClick={onToggleSidebar}
        >
          ☰
        </button>
        <div class="chat-id">
          <h2>{chat.title}</h2>
          <div class="stats">{chatFigures(chat)}</div>
        </div>
        <JumpToDate span={span} onJump={jumpToDay} />
        <GlanceButtons open={glance} onToggle={setGlance} />
      </div>
      <SearchBar
        query={search.query}
        onQueryChange={(query) => search.setQuery(query)}
        resultCount={resultCount}
        currentResult={Math.min(search.current, Math.max(resultCount - 1, 0))}
        onNext={() => search.goNext()}
        onPrev={() => search.goPrev()}
        onClear={() => search.clear()}
        inputRef={inputRef}
      />
      <FilterBar
        senders={senders}
        senderFilter={filters.senderFilter}
        onSenderFilter={(senderFilter) => setFilter({ senderFilter })}
        typeFilter={filters.typeFilter}
        onTypeFilter={(typeFilter: MessageType | '') => setFilter({ typeFilter })}
        dateFrom={filters.dateFrom}
        onDateFrom={(dateFrom) => setFilter({ dateFrom })}
        dateTo={filters.dateTo}
        onDateTo={(dateTo) => setFilter({ dateTo })}
        span={span}
        meSender={meSender}
        onMeSender={setMeSender}
        dateOrder={pendingDateOrder ?? chat.dateOrder}
        dateOrderPending={pendingDateOrder !== null}
        onDateOrder={onDateOrderChange}
        dateOrderAmbiguous={dateOrderAmbiguous}
        shownCount={shownCount}
        totalCount={messages.length}
        onReset={() => setFilters(NO_FILTERS)}
      />
      <SenderColorContext.Provider value={colorOfSender}>
        <div class={glance === null ? 'chat-main' : 'chat-main with-panel'}>
          {shownCount === 0 ? (
            <EmptyState
              title="No hay mensajes que mostrar"
              hint="Probá aflojar los filtros de remitente, tipo o fechas."
            />
          ) : (
            <>
              <ErrorBoundary part="los mensajes">
                <MessageList
                  listRef={listRef}
                  shown={shown}
                  columns={chat.parsed.columns}
                  mediaMap={chat.mediaMap}
                  meSender={meSender}
                  normQuery={search.normQuery}
                  activeMessageId={activeMessageId}
                  chatKey={chat.id}
                  onOpenImage={(url, name) => setLightbox({ url, name })}
                />
              </ErrorBoundary>
              <JumpButtons
                onStart={() => listRef.current?.scrollToStart()}
                onEnd={() => listRef.current?.scrollToEnd()}
              />
            </>
          )}
          <GlancePanel
            open={glance}
            chat={chat}
            onGoToMessage={goToMessage}
            onOpenImage={(url, name) => setLightbox({ url, name })}
            onClose={() => setGlance(null)}
          />
        </div>
      </SenderColorContext.Provider>
      {lightbox ? <PhotoViewer chat={chat} start={lightbox} onClose={() => setLightbox(null)} /> : null}
    </main>
  );
}
