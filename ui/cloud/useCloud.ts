// What the root view needs of the cloud mode, in one hook: the session, the stored chats, whether the sign-in screen
// or the administration panel shows. In the shipped build it reports no session and an empty cloud, always.
import { useEffect, useState } from 'preact/hooks';
import type { CloudSync } from './cloudSync';
import type { SessionState } from './sessionState';
import type { CloudChatEntry, Session, UserProfile } from './types';
import { useHolder } from '../workspace/useHolder';

const NO_ENTRIES: readonly CloudChatEntry[] = Object.freeze([]);

export interface CloudView {
  readonly cloudEnabled: boolean;
  readonly session: Session | null;
  readonly profile: UserProfile | null;
  /**
   * The sign-in screen shows in a cloud build without a session whose user has not chosen to go on locally: in
   * place of the drop screen, or over open chats once the user asked for it (they stay open behind it). An archive
   * dropped on it makes it give way to the import's progress, until the user asks to sign in again.
   */
  readonly showLogin: boolean;
  readonly loginError: string | null;
  /** The stored chats; empty when there are none or nobody is signed in. */
  readonly remote: readonly CloudChatEntry[];
  readonly downloading: ReadonlySet<string>;
  /** Opened from the account bar, and only while an administrator is signed in. */
  readonly adminOpen: boolean;
  openAdmin(): void;
  closeAdmin(): void;
  /** The sidebar's sign-in button: leaves local mode and shows the sign-in screen. */
  askLogin(): void;
  /** The sign-in screen's way out: go on without an account. */
  useLocal(): void;
  loginWithCredential(credential: string): void;
  logout(): void;
}

/**
 * `openChats` is the number of open chats: with none, the sign-in screen takes the drop screen's place.
 * `importing` is whether an import runs: files dropped anywhere on the window reach the library, so an import
 * started on the sign-in screen would otherwise run unseen behind it.
 */
export function useCloud(holder: SessionState, sync: CloudSync, openChats: number, importing: boolean): CloudView {
  const { cloudEnabled, session, localMode, error } = useHolder(holder);
  const { remote, downloading } = useHolder(sync);
  const [adminOpened, setAdminOpened] = useState(false);
  const [loginAsked, setLoginAsked] = useState(false);
  const [gaveWay, setGaveWay] = useState(false);

  // The library reads the latest session; a new one lists its stored chats, none forgets them.
  useEffect(() => sync.setSession(session), [sync, session]);

  const entries = remote ?? NO_ENTRIES;
  const nothingOpen = openChats === 0 && entries.length === 0;
  const loginDue = cloudEnabled && session === null && !localMode && (nothingOpen || loginAsked);

  // An import that starts while the sign-in screen is due makes it give way for the rest of the run; a sign-in
  // takes that back, so a later sign-out or refused session brings the screen again.
  useEffect(() => {
    if (!importing || !loginDue) return;
    setGaveWay(true);
    setLoginAsked(false);
  }, [importing, loginDue]);
  useEffect(() => {
    if (session) setGaveWay(false);
  }, [session]);

  const isAdmin = session?.profile.admin === true;
  // Losing the session or the administrator flag closes the panel for good, not only while it lasts.
  useEffect(() => {
    if (!isAdmin) setAdminOpened(false);
  }, [isAdmin]);

  return {
    cloudEnabled,
    session,
    profile: session?.profile ?? null,
    showLogin: loginDue && !importing && !gaveWay,
    loginError: error,
    remote: entries,
    downloading,
    adminOpen: adminOpened && isAdmin,
    openAdmin: () => setAdminOpened(true),
    closeAdmin: () => setAdminOpened(false),
    askLogin: () => {
      holder.exitLocal();
      setGaveWay(false);
      setLoginAsked(true);
    },
    useLocal: () => {
      holder.useLocal();
      setLoginAsked(false);
    },
    loginWithCredential: (credential) => {
      void holder.loginWithCredential(credential).then(() => {
        if (holder.session) setLoginAsked(false);
      });
    },
    logout: () => holder.logout(),
  };
}
