// The session holder: sign-in, sign-out, local mode, the 401 handler and the heartbeat's timing and visibility.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_KEY } from './api';
import { LOCAL_MODE_KEY, SessionState, type SessionDeps } from './sessionState';
import { ApiError, type Session } from './types';

const SESSION: Session = { token: 'tok-1', profile: { name: 'Ana', email: 'ana@example.com', admin: false } };

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(initial));
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, String(v)),
    removeItem: (k: string) => void map.delete(k),
    clear: () => map.clear(),
    key: (i: number) => [...map.keys()][i] ?? null,
    get length() {
      return map.size;
    },
  };
}

class FakeVisibility extends EventTarget {
  visibilityState: DocumentVisibilityState = 'visible';
  set(state: DocumentVisibilityState) {
    this.visibilityState = state;
    this.dispatchEvent(new Event('visibilitychange'));
  }
}

function holder(deps: Partial<SessionDeps> = {}) {
  let unauthorized: (refusedToken: string) => void = () => undefined;
  let signIns = 0;
  const storage = memoryStorage();
  const visibility = new FakeVisibility();
  const sendHeartbeat = vi.fn(async () => undefined);
  const state = new SessionState({
    cloudEnabled: true,
    storage,
    signIn: async (credential) => {
      if (credential !== 'ok') throw new ApiError('No pudimos validar tu cuenta', 401);
      // Every sign-in gets a token of its own, as the service hands out.
      return signIns++ === 0 ? SESSION : { ...SESSION, token: `tok-${signIns}` };
    },
    sendHeartbeat,
    setUnauthorizedHandler: (handler) => (unauthorized = handler),
    visibility,
    ...deps,
  });
  return { state, storage, visibility, sendHeartbeat, unauthorized: (token = SESSION.token) => unauthorized(token) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-16T12:00:00Z'));
});
afterEach(() => vi.useRealTimers());

describe('SessionState', () => {
  it('starts without a session even when one was stored, with the local flag from storage', () => {
    const storage = memoryStorage({ [SESSION_KEY]: JSON.stringify(SESSION), [LOCAL_MODE_KEY]: '1' });
    const { state } = holder({ storage });
    expect(state.state).toEqual({ cloudEnabled: true, session: null, localMode: true, error: null });
  });

  it('signs in, stores the session without its token and clears local mode; a refusal only sets the error', async () => {
    const { state, storage } = holder();
    state.useLocal();
    expect(storage.getItem(LOCAL_MODE_KEY)).toBe('1');

    await state.loginWithCredential('mala');
    expect(state.state).toMatchObject({ session: null, localMode: true, error: 'No pudimos validar tu cuenta' });

    await state.loginWithCredential('ok');
    expect(state.state).toMatchObject({ session: SESSION, localMode: false, error: null });
    expect(storage.getItem(LOCAL_MODE_KEY)).toBeNull();
    expect(JSON.parse(storage.getItem(SESSION_KEY)!)).toEqual({ profile: SESSION.profile });

    state.logout();
    expect(state.session).toBeNull();
    expect(storage.getItem(SESSION_KEY)).toBeNull();
  });

  it('ends the session and its stored copy on a 401 anywhere', async () => {
    const { state, storage, unauthorized, sendHeartbeat } = holder();
    await state.loginWithCredential('ok');
    unauthorized();
    expect(state.session).toBeNull();
    expect(storage.getItem(SESSION_KEY)).toBeNull();
    sendHeartbeat.mockClear();
    vi.advanceTimersByTime(10 * 120_000);
    expect(sendHeartbeat).not.toHaveBeenCalled();
  });

  it('ends a newer session only on a 401 to its own token, not to a call of an older one', async () => {
    const { state, unauthorized } = holder();
    await state.loginWithCredential('ok');
    state.logout();
    await state.loginWithCredential('ok');
    expect(state.session?.token).toBe('tok-2');
    unauthorized('tok-1');
    expect(state.session?.token).toBe('tok-2');
    unauthorized('tok-2');
    expect(state.session).toBeNull();
  });

  it('does nothing without a configured sign-in client', async () => {
    const signIn = vi.fn();
    const { state, storage } = holder({ cloudEnabled: false, signIn });
    await state.loginWithCredential('ok');
    expect(signIn).not.toHaveBeenCalled();
    expect(state.session).toBeNull();
    expect(storage.length).toBe(0);
  });
});

describe('heartbeat', () => {
  it('beats at sign-in, then at the 120 s checks, never closer than 60 s', async () => {
    const { state, sendHeartbeat, visibility } = holder();
    await state.loginWithCredential('ok');
    expect(sendHeartbeat).toHaveBeenCalledTimes(1);
    expect(sendHeartbeat).toHaveBeenCalledWith('tok-1');
    vi.advanceTimersByTime(119_999);
    expect(sendHeartbeat).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(sendHeartbeat).toHaveBeenCalledTimes(2);
    // A visibility change 30 s after the last beat checks but does not beat.
    vi.advanceTimersByTime(30_000);
    visibility.set('visible');
    expect(sendHeartbeat).toHaveBeenCalledTimes(2);
  });

  it('sends none while hidden; showing the page more than 60 s after the last beat sends one at once', async () => {
    const { state, sendHeartbeat, visibility } = holder();
    await state.loginWithCredential('ok');
    visibility.set('hidden');
    vi.advanceTimersByTime(3 * 120_000);
    expect(sendHeartbeat).toHaveBeenCalledTimes(1);
    visibility.set('visible');
    expect(sendHeartbeat).toHaveBeenCalledTimes(2);
    // Hidden and shown again within 60 s of that beat: none.
    vi.advanceTimersByTime(20_000);
    visibility.set('hidden');
    visibility.set('visible');
    expect(sendHeartbeat).toHaveBeenCalledTimes(2);
  });

  it('stops with the session and starts afresh with a new one', async () => {
    const { state, sendHeartbeat, visibility } = holder();
    await state.loginWithCredential('ok');
    state.logout();
    vi.advanceTimersByTime(5 * 120_000);
    visibility.set('visible');
    expect(sendHeartbeat).toHaveBeenCalledTimes(1);
    await state.loginWithCredential('ok');
    expect(sendHeartbeat).toHaveBeenCalledTimes(2);
  });

  it('keeps its pace on the monotonic clock when the wall clock is set back', async () => {
    const { state, sendHeartbeat } = holder();
    await state.loginWithCredential('ok');
    vi.setSystemTime(new Date('2026-12-16T11:00:00Z'));
    vi.advanceTimersByTime(120_000);
    expect(sendHeartbeat).toHaveBeenCalledTimes(2);
  });

  it('ignores a failed heartbeat', async () => {
    const { state } = holder({ sendHeartbeat: () => Promise.reject(new Error('sin red')) });
    await state.loginWithCredential('ok');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(state.session).toEqual(SESSION);
  });
});
