// Root view: owns the open chats and everything window-wide (file drags, pickers, the search shortcut, the
// drawer, intents for the chat view) and shows the drop screen while no chat is open, else the workspace.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ArchiveFile } from '../import/archiveFile';
import { ChatLibrary } from '../import/chatLibrary';
import { useChatLibrary } from '../import/useChatLibrary';
import { AudioRegistry, AudioRegistryContext } from '../viewer/audio/AudioRegistry';
import { ChatView } from '../viewer/ChatView';
import { DropOverlay } from './DropOverlay';
import { DropScreen } from './DropScreen';
import { FilePicker } from './FilePicker';
import { FileDragTracker, listenForFileDrags, type SubscribeHostFileDrag } from './fileDrag';
import { subscribeHostFileDrag as subscribeToHost } from '../host/hostBridge';
import { NoChatColumn } from './NoChatColumn';
import { LOCAL_SESSION, type FrameSession } from './session';
import { Sidebar } from './Sidebar';
import { intentFor, type RoutedIntent, type ViewIntent } from './viewIntent';

export interface AppProps {
  /** The chat library to show; by default one made for the life of this view. */
  library?: ChatLibrary;
  /** The audio players; by default one registry for the life of this view, released by the default library. */
  audio?: AudioRegistry;
  session?: FrameSession;
  /** The host's file drags, where the web view hides dropped files from document events; harmless elsewhere. */
  subscribeHostFileDrag?: SubscribeHostFileDrag;
}

export function App({
  library: given,
  audio: givenAudio,
  session = LOCAL_SESSION,
  subscribeHostFileDrag = subscribeToHost,
}: AppProps) {
  const [audio] = useState(() => givenAudio ?? new AudioRegistry());
  // A closed chat's voice notes stop and let go of their files before the library revokes them.
  const [library] = useState(() => given ?? new ChatLibrary({ releasePlayers: (refs) => audio.releasePlayers(refs) }));
  const { chats, activeId, job, error } = useChatLibrary(library);
  const [open, setOpen] = useState(false);
  const [routed, setRouted] = useState<RoutedIntent | null>(null);
  const dragging = useFileDrags(library, subscribeHostFileDrag);
  const searchRef = useRef<HTMLInputElement>(null);
  const pickerRef = useRef<HTMLInputElement>(null);

  useEffect(() => () => library.dispose(), [library]);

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

  const addFiles = (files: ArchiveFile[]) => library.addFiles(files);
  const profile = session.profile;

  // A listed cloud copy would also keep the workspace up; without sign-in there is none.
  if (chats.length === 0) {
    return <DropScreen job={job} error={error} dragging={dragging} onPick={addFiles} cloudActive={profile !== null} />;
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
      <Sidebar
        chats={chats}
        activeId={activeId}
        job={job}
        error={error}
        onClearError={() => library.clearError()}
        onSelect={select}
        onRemove={(chatId) => library.removeChat(chatId)}
        onAdd={() => pickerRef.current?.click()}
        onIntent={route}
        searchRef={searchRef}
        open={open}
        profile={profile}
        canLogin={session.cloudEnabled}
        onLoginClick={() => session.exitLocal()}
      />
      {active ? (
        <AudioRegistryContext.Provider value={audio}>
          {/* Keyed by chat: another chat gets a fresh view, a replaced record of the same chat keeps it. */}
          <ChatView
            key={active.id}
            chat={active}
            intent={intentFor(routed, active.id)}
            onDateOrderChange={(order) => library.setDateOrder(active.id, order)}
            onToggleSidebar={() => setOpen((value) => !value)}
          />
        </AudioRegistryContext.Provider>
      ) : (
        <NoChatColumn />
      )}
      {dragging ? <DropOverlay /> : null}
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
