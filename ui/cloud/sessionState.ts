// The sign-in session holder the root view owns: sign-in and sign-out, local mode, the stored copy of the session
// and the presence heartbeat. Without a configured sign-in client it stays empty and sends nothing.
import * as api from './api';
import { CLOUD_CONFIG } from './config';
import type { Session } from './types';

/** Local storage key of the local-mode flag: "1" when set, absent when not. */
export const LOCAL_MODE_KEY = 'charlario.localMode';
/** A heartbeat check runs this often while signed in. */
export const HEARTBEAT_CHECK_MS = 120_000;
/** Least time between two heartbeats. */
export const HEARTBEAT_MIN_GAP_MS = 60_000;

/** What views read; a fresh object after every change. */
export interface SessionSnapshot {
  readonly cloudEnabled: boolean;
  readonly session: Session | null;
  /** The person chose to go on without an account. */
  readonly localMode: boolean;
  /** Message of the last failed sign-in. */
  readonly error: string | null;
}

/** The page's visibility, as `document` offers it. */
export interface VisibilitySource {
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

export interface SessionDeps {
  cloudEnabled: boolean;
  storage: Storage | undefined;
  signIn: (credential: string) => Promise<Session>;
  sendHeartbeat: (token: string) => Promise<void>;
  saveSession: (session: Session | null, storage: Storage | undefined) => void;
  setUnauthorizedHandler: (handler: api.UnauthorizedHandler) => void;
  visibility: VisibilitySource | undefined;
  /** Monotonic clock in milliseconds: a wall clock set back would hold the heartbeat off for as long. */
  now: () => number;
}

function defaultDeps(): SessionDeps {
  return {
    cloudEnabled: CLOUD_CONFIG.cloudEnabled,
    storage: api.pageStorage(),
    signIn: api.signIn,
    sendHeartbeat: api.sendHeartbeat,
    saveSession: api.saveSession,
    setUnauthorizedHandler: api.setUnauthorizedHandler,
    visibility: typeof document === 'undefined' ? undefined : document,
    now: () => performance.now(),
  };
}

export class SessionState {
  private readonly deps: SessionDeps;
  private current: SessionSnapshot;
  private readonly listeners = new Set<() => void>();
  private stopHeartbeat: (() => void) | null = null;

  constructor(deps: Partial<SessionDeps> = {}) {
    this.deps = { ...defaultDeps(), ...deps };
    // A start never resumes a stored session: the stored copy holds no token to resume with.
    this.current = {
      cloudEnabled: this.deps.cloudEnabled,
      session: null,
      localMode: this.readLocalMode(),
      error: null,
    };
    // Only a refusal of the current token ends the session: a call still carrying an older session's token (a
    // queued upload, a download in flight) fails on its own without ending the newer session.
    this.deps.setUnauthorizedHandler((refusedToken) => {
      if (this.current.session?.token === refusedToken) this.endSession();
    });
  }

  get state(): SessionSnapshot {
    return this.current;
  }
  get cloudEnabled(): boolean {
    return this.current.cloudEnabled;
  }
  get session(): Session | null {
    return this.current.session;
  }
  get localMode(): boolean {
    return this.current.localMode;
  }
  get error(): string | null {
    return this.current.error;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Signs in with the provider's credential; a refusal only sets `error`. */
  async loginWithCredential(credential: string): Promise<void> {
    if (!this.current.cloudEnabled) return;
    let session: Session;
    try {
      session = await this.deps.signIn(credential);
    } catch (error) {
      this.update({ error: error instanceof Error && error.message ? error.message : String(error) });
      return;
    }
    this.deps.saveSession(session, this.deps.storage);
    this.writeLocalMode(false);
    this.update({ session, error: null, localMode: false });
    this.startHeartbeat(session.token);
  }

  /** Signs out here; the service is not told. */
  logout(): void {
    this.endSession();
  }

  useLocal(): void {
    this.writeLocalMode(true);
    this.update({ localMode: true });
  }

  exitLocal(): void {
    this.writeLocalMode(false);
    this.update({ localMode: false });
  }

  /** Stops the heartbeat; the holder is not used afterwards. */
  dispose(): void {
    this.stopHeartbeat?.();
    this.stopHeartbeat = null;
    this.listeners.clear();
  }

  private endSession(): void {
    this.stopHeartbeat?.();
    this.stopHeartbeat = null;
    this.deps.saveSession(null, this.deps.storage);
    if (this.current.session !== null) this.update({ session: null });
  }

  private startHeartbeat(token: string): void {
    this.stopHeartbeat?.();
    // None yet: the first check sends, however soon after the page's start it comes.
    let last: number | null = null;
    const { visibility } = this.deps;
    const check = () => {
      if (visibility && visibility.visibilityState !== 'visible') return;
      const now = this.deps.now();
      if (last !== null && now - last < HEARTBEAT_MIN_GAP_MS) return;
      last = now;
      // The outcome does not matter; a 401 still ends the session through the unauthorized handler.
      this.deps.sendHeartbeat(token).catch(() => undefined);
    };
    const timer = setInterval(check, HEARTBEAT_CHECK_MS);
    visibility?.addEventListener('visibilitychange', check);
    this.stopHeartbeat = () => {
      clearInterval(timer);
      visibility?.removeEventListener('visibilitychange', check);
    };
    check();
  }

  private readLocalMode(): boolean {
    try {
      return this.deps.storage?.getItem(LOCAL_MODE_KEY) === '1';
    } catch {
      return false;
    }
  }

  private writeLocalMode(on: boolean): void {
    try {
      if (on) this.deps.storage?.setItem(LOCAL_MODE_KEY, '1');
      else this.deps.storage?.removeItem(LOCAL_MODE_KEY);
    } catch {
      // Refused storage: the flag holds for this run only.
    }
  }

  private update(change: Partial<SessionSnapshot>): void {
    this.current = { ...this.current, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
