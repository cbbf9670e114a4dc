// The list of open chats beside the chat view: head with the add button, the all-chats search, error and import
// boxes, rows (or the search results while a query stands), credit.
import type { Ref } from 'preact';
import { useState } from 'preact/hooks';
import { AccountBar } from '../cloud/AccountBar';
import { CloudList } from '../cloud/CloudList';
import { SyncBadge } from '../cloud/SyncBadge';
import type { CloudChatEntry } from '../cloud/types';
import type { ChatRecord, ImportJob } from '../import/chatLibrary';
import { GlobalResults } from '../search/GlobalResults';
import { GlobalSearchField } from '../search/GlobalSearchField';
import { IntentTokens } from '../search/intentTokens';
import { useGlobalSearch } from '../search/useGlobalSearch';
import { Credits } from './Credits';
import { formatCount } from './format';
import { CancelImport, ImportBar } from './ImportBar';
import type { UserProfile } from './session';
import type { ViewIntent } from './viewIntent';

export interface SidebarProps {
  chats: readonly ChatRecord[];
  activeId: string | null;
  job: ImportJob | null;
  error: string | null;
  onClearError: () => void;
  /** Stops the archive being imported. */
  onCancelImport?: () => void;
  onSelect: (chatId: string) => void;
  onRemove: (chatId: string) => void;
  onAdd: () => void;
  /** A result of the all-chats search was chosen. */
  onIntent: (chatId: string, intent: ViewIntent) => void;
  /** Where the all-chats search field registers itself, so the window shortcut can focus it. */
  searchRef: Ref<HTMLInputElement>;
  open: boolean;
  profile: UserProfile | null;
  /** Whether signing in can be offered. */
  canLogin: boolean;
  onLoginClick: () => void;
  /** The signed-in person's stored chats (empty without a session); those not open are listed below the rows. */
  remote?: readonly CloudChatEntry[];
  /** Stored chats being downloaded. */
  downloading?: ReadonlySet<string>;
  onOpenRemote?: (entry: CloudChatEntry) => void;
  onDeleteRemote?: (entry: CloudChatEntry) => void;
  onRetryUpload?: (chatId: string) => void;
  onOpenAdmin?: () => void;
  onLogout?: () => void;
}

const NO_ENTRIES: readonly CloudChatEntry[] = [];
const NO_IDS: ReadonlySet<string> = new Set();
const ignore = () => undefined;

export function Sidebar(props: SidebarProps) {
  const { chats, activeId, job, error, open, profile, canLogin } = props;
  const search = useGlobalSearch(chats);
  const [tokens] = useState(() => new IntentTokens());
  tokens.redrawn();
  return (
    <aside class={open ? 'sidebar open' : 'sidebar'}>
      <div class="sidebar-head">
        <h2 class="sidebar-title">Chats</h2>
        <button
          type="button"
          class="btn-icon"
          title="Agregar chats (.zip)"
          aria-label="Agregar chats"
          onClick={props.onAdd}
        >
          ＋
        </button>
      </div>
      <GlobalSearchField typed={search.typed} onType={search.setTyped} inputRef={props.searchRef} />
      {error ? (
        <div class="sidebar-error" role="alert">
          <span>⚠️ {error}</span>
          <button type="button" class="btn-icon" aria-label="Cerrar aviso" onClick={props.onClearError}>
            ✕
          </button>
        </div>
      ) : null}
      {job ? (
        <div class="sidebar-job">
          <div class="load-name">{job.fileName}</div>
          <ImportBar job={job} />
          {job.queued > 0 ? <div class="load-label">{job.queued} en cola</div> : null}
          {props.onCancelImport ? <CancelImport onCancel={props.onCancelImport} /> : null}
        </div>
      ) : null}
      <div class="sidebar-list">
        {search.normQuery !== '' ? (
          <GlobalResults
            chats={chats}
            normQuery={search.normQuery}
            results={search.results}
            onIntent={props.onIntent}
            nextToken={() => tokens.next()}
          />
        ) : (
          <>
            {chats.map((chat) => (
              <ChatRow
                key={chat.id}
                chat={chat}
                active={chat.id === activeId}
                onSelect={props.onSelect}
                onRemove={props.onRemove}
                onRetry={props.onRetryUpload ?? ignore}
              />
            ))}
            <CloudList
              chats={chats}
              remote={props.remote ?? NO_ENTRIES}
              downloading={props.downloading ?? NO_IDS}
              onOpenRemote={props.onOpenRemote ?? ignore}
              onDeleteRemote={props.onDeleteRemote ?? ignore}
            />
          </>
        )}
      </div>
      {profile ? (
        <AccountBar
          profile={profile}
          floating={false}
          onOpenAdmin={props.onOpenAdmin ?? ignore}
          onLogout={props.onLogout ?? ignore}
        />
      ) : null}
      {!profile && canLogin ? (
        <button type="button" class="login-local sidebar-login" onClick={props.onLoginClick}>
          Iniciar sesión para guardar tus chats
        </button>
      ) : null}
      <Credits compact />
    </aside>
  );
}

interface ChatRowProps {
  chat: ChatRecord;
  active: boolean;
  onSelect: (chatId: string) => void;
  onRemove: (chatId: string) => void;
  onRetry: (chatId: string) => void;
}

function ChatRow({ chat, active, onSelect, onRemove, onRetry }: ChatRowProps) {
  const { id, title, parsed } = chat;
  const onKeyDown = (event: KeyboardEvent) => {
    // Enter on the close button belongs to the button.
    if (event.key === 'Enter' && event.target === event.currentTarget) {
      event.preventDefault();
      onSelect(id);
    }
  };
  return (
    <div
      class={active ? 'chat-item active' : 'chat-item'}
      tabIndex={0}
      aria-current={active ? 'true' : undefined}
      onClick={() => onSelect(id)}
      onKeyDown={onKeyDown}
    >
      <div class="chat-item-body">
        <div class="chat-item-title">
          {title}
          <SyncBadge chat={chat} onRetry={onRetry} />
        </div>
        <div class="chat-item-sub">
          {formatCount(parsed.messages.length)} mensajes · {parsed.senders.length} participantes
        </div>
      </div>
      <button
        type="button"
        class="btn-icon chat-item-close"
        title="Cerrar chat (libera memoria)"
        aria-label={`Cerrar ${title}`}
        onClick={(event) => {
          event.stopPropagation();
          onRemove(id);
        }}
      >
        ✕
      </button>
    </div>
  );
}
