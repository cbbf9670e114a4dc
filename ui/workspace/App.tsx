// Root view: owns the open chats and everything window-wide (file drags, pickers, the search shortcut, the
// drawer, intents for the chat view) and shows the drop screen while no chat is open, else the workspace.
import { useEffect, useRef, useState } from 'preact/hooks';
import { AccountBar } from '../cloud/AccountBar';
import { CloudAdminLayer } from '../cloud/CloudAdminLayer';
import { CloudSync } from '../cloud/cloudSync';
import { LoginView } from '../cloud/LoginView';
import { SessionState } from '../cloud/sessionState';
import { useCloud } from '../cloud/useCloud';
import type { ArchiveFile } from '../import/archiveFile';
import { ChatLibrary } from '../import/chatLibrary';
import { useChatLibrary } from '../import/useChatLibrary';
import { AudioRegistry, AudioRegistryContext } from '../viewer/audio/AudioRegistry';
import { ChatView } from '../viewer/ChatView';
import { ErrorBoundary } from './ErrorBoundary';
import { DropOverlay } from './DropOverlay';
import { DropScreen } from './DropScreen';
import { FilePicker } from './FilePicker';
import { FileDragTracker, listenForFileDrags, type SubscribeHostFileDrag } from './fileDrag';
import { subscribeHostFileDrag as subscribeToHost, subscribeHostOpenChats } from '../host/hostBridge';
import { NoChatColumn } from './NoChatColumn';
import { Sidebar } from './Sidebar';
import { intentFor, type RoutedIntent, type ViewIntent } from './viewIntent';

export interface AppProps {
  /** The chat library to show; by default one made for the life of this view. */
  library?: ChatLibrary;
  /** The audio players; by default one registry for the life of this view, released by the default library. */
  audio?: AudioRegistry;
  /** The sign-in session; by default one made for the life of this view (empty unless a cloud build signs in). */
  session?: SessionState;
  /** The cloud side of the library; by default one made for the life of this view. */
  cloud?: CloudSync;
  /** The host's file drags, where the web view hides dropped files from document events; harmless elsewhere. */
  subscribeHostFileDrag?: SubscribeHostFileDrag;
}

export function App({
  library: given,
  audio: givenAudio,
  session: givenSession,
  cloud: givenCloud,
  subscribeHostFileDrag = subscribeToHost,
}: AppProps) {
  const [audio] = useState(() => givenAudio ?? new AudioRegistry());
  const [session] = useState(() => givenSession ?? new SessionState());
  const [sync] = useState(() => givenCloud ?? new CloudSync());
  const [library] = useState(() => {
    // A closed chat's voice notes stop and let go of their files before the library revokes them.
    const made = given ?? new ChatLibrary({ releasePlayers: (refs) => audio.releasePlayers(refs), cloud: sync });
    sync.attach(made);
    return made;
  });
  const { chats, activeId, job, error, pendingDateOrders } = useChatLibrary(library);
  const cloud = useCloud(session, sync, chats.length, job !== null);
  const [open, setOpen] = useState(false);
  const [routed, setRouted] = useState<RoutedIntent | null>(null);
  const dragging = useFileDrags(library, subscribeHostFileDrag);
  const searchRef = useRef<HTMLInputElement>(null);
  const pickerRef = useRef<HTMLInputElement>(null);

  useEffect(() => () => library.dispose(), [library]);
  useEffect(() => () => session.dispose(), [session]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== 'k') return;
      event.preventDefault();
      setOpen(true);
      const field = searchRef.current;
      if (field) {
        field.focus();
        field.select();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  // The host menu's "Abrir chats…": the same file dialog as the drop screen and the add button.
  useEffect(() => subscribeHostOpenChats(() => pickerRef.current?.click()), []);

  const addFiles = (files: ArchiveFile[]) => library.addFiles(files);
  const { profile } = cloud;

  if (cloud.showLogin) {
    return <LoginView error={cloud.loginError} onCredential={cloud.loginWithCredential} onUseLocal={cloud.useLocal} />;
  }

  // Stored chats in the cloud also keep the workspace up, with their list in the sidebar.
  if (chats.length === 0 && cloud.remote.length === 0) {
    return (
      <>
        <DropScreen
          job={job}
          error={error}
          dragging={dragging}
          onPick={addFiles}
          cloudActive={profile !== null}
          onCancelImport={() => library.cancelImport(job)}
        />
        {profile ? (
          <AccountBar profile={profile} floating onOpenAdmin={cloud.openAdmin} onLogout={cloud.logout} />
        ) : null}
        <CloudAdminLayer cloud={cloud} sync={sync} />
        <FilePicker inputRef={pickerRef} onPick={addFiles} />
      </>
    );
  }

  const active = chats.find((chat) => chat.id === activeId) ?? null;
  const select = (chatId: string) => {
    library.setActiveId(chatId);
    setRouted(null);
    setOpen(false);
  };
  const route = (chatId: string, intent: ViewIntent) => {
    library.setActiveId(chatId);
    setRouted({ chatId, intent });
    setOpen(false);
  };

  return (
    <div class="layout">
      <h1 class="visually-hidden">Charlario</h1>
      <ErrorBoundary part="la lista de chats">
        <Sidebar
          chats={chats}
          activeId={activeId}
          job={job}
          error={error}
          onClearError={() => library.clearError()}
          onCancelImport={() => library.cancelImport(job)}
          onSelect={select}
          onRemove={(chatId) => library.removeChat(chatId)}
          onAdd={() => pickerRef.current?.click()}
          onIntent={route}
          searchRef={searchRef}
          open={open}
          profile={profile}
          canLogin={cloud.cloudEnabled}
          onLoginClick={cloud.askLogin}
          remote={cloud.remote}
          downloading={cloud.downloading}
          onOpenRemote={(entry) => void sync.openRemote(entry)}
          onDeleteRemote={(entry) => void sync.deleteRemote(entry)}
          onRetryUpload={(chatId) => sync.retryUpload(chatId)}
          onOpenAdmin={cloud.openAdmin}
          onLogout={cloud.logout}
        />
      </ErrorBoundary>
      {active ? (
        <AudioRegistryContext.Provider value={audio}>
          {/* Keyed by chat: another chat gets a fresh view, a replaced record of the same chat keeps it. */}
          <ErrorBoundary key={active.id} part="el chat">
            <ChatView
              chat={active}
              intent={intentFor(routed, active.id)}
              pendingDateOrder={pendingDateOrders[active.id] ?? null}
              onDateOrderChange={(order) => void library.setDateOrder(active.id, order)}
              onToggleSidebar={() => setOpen((value) => !value)}
              initialMeSender={library.meSenderOf(active.id)}
              onMeSenderChange={(sender) => library.chooseMeSender(active.id, sender)}
            />
          </ErrorBoundary>
        </AudioRegistryContext.Provider>
      ) : (
        <NoChatColumn />
      )}
      {dragging ? <DropOverlay /> : null}
      <ErrorBoundary part="el panel de administración">
        <CloudAdminLayer cloud={cloud} sync={sync} />
      </ErrorBoundary>
      <FilePicker inputRef={pickerRef} onPick={addFiles} />
    </div>
  );
}

/** Whether files are dragged over the window; dropped files go to the library. */
function useFileDrags(library: ChatLibrary, subscribeHost: SubscribeHostFileDrag | undefined): boolean {
  const [tracker] = useState(() => new FileDragTracker());
  const [dragging, setDragging] = useState(false);
  useEffect(() => {
    const unsubscribe = tracker.subscribe(() => setDragging(tracker.dragging));
    const stop = listenForFileDrags(window, tracker, (files) => library.addFiles(files), subscribeHost);
    return () => {
      stop();
      unsubscribe();
    };
  }, [tracker, library, subscribeHost]);
  return dragging;
}
