// @vitest-environment happy-dom
// The root view in a cloud build: when the sign-in screen shows, what keeps the workspace up, and where the account
// bar and the administration panel go. The shipped configuration shows none of it.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from '../workspace/App';
import { dragEvent, fakeLibrary, zipFile } from '../workspace/testing/fakeLibrary';
import { CloudSync } from './cloudSync';
import { LOCAL_MODE_KEY, SessionState } from './sessionState';
import type { CloudChatEntry, Session } from './types';

vi.mock('../engine', () => ({ initEngine: async () => undefined, parseChatText: () => ({}) }));
// The frame is under test here, not the chat view.
vi.mock('../viewer/ChatView', () => ({ ChatView: () => <main class="app" /> }));
// The provider's button is a script from elsewhere; here it is one plain button that signs in at once.
vi.mock('./signInProvider', () => ({
  renderSignInButton: async (element: HTMLElement, _url: string, _id: string, onCredential: (c: string) => void) => {
    const button = Object.assign(document.createElement('button'), { textContent: 'Acceder' });
    button.addEventListener('click', () => onCredential('cred'));
    element.append(button);
  },
}));

const ADMIN: Session = { token: 'tok', profile: { name: 'Bea', email: 'bea@example.com', admin: true } };
const STORED: CloudChatEntry = {
  id: 'c1',
  ownerSub: 'sub-bea',
  title: 'Familia',
  fileName: 'familia.zip',
  sizeBytes: 2048,
  messageCount: 3,
  uploadedAt: '2026-12-01T10:00:00Z',
};

function memoryStorage(): Storage {
  const map = new Map<string, string>();
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  } as Storage;
}

function cloudApp({ cloudEnabled = true, remote = [] as CloudChatEntry[] } = {}) {
  const storage = memoryStorage();
  const session = new SessionState({
    cloudEnabled,
    storage,
    signIn: async () => ADMIN,
    sendHeartbeat: async () => undefined,
    setUnauthorizedHandler: () => undefined,
    visibility: undefined,
  });
  // The administration panel asks the service itself; it answers with an empty overview here.
  vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ users: [], chats: [], totalBytes: 0 })));
  const cloud = new CloudSync({ listCloudChats: async () => remote });
  const fake = fakeLibrary();
  const view = render(
    <App library={fake.library} session={session} cloud={cloud} subscribeHostFileDrag={() => () => undefined} />,
  );
  return { ...fake, view, storage, session };
}

afterEach(() => vi.unstubAllGlobals());

const signIn = async () => {
  fireEvent.click(await screen.findByRole('button', { name: 'Acceder' }));
  await screen.findByRole('button', { name: 'Cerrar sesión' });
};

describe('App in a cloud build', () => {
  it('offers nothing of the cloud without a configured sign-in client', () => {
    const { view } = cloudApp({ cloudEnabled: false });
    expect(view.container.querySelector('.drop-screen')).toBeTruthy();
    expect(view.container.querySelector('.login-card, .account-bar')).toBeNull();
  });

  it('shows the sign-in screen instead of the drop screen until the user signs in or goes on locally', async () => {
    const { view, storage } = cloudApp();
    expect(view.container.querySelector('.login-card')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Seguir sin cuenta' }));
    expect(view.container.querySelector('.drop-screen')).toBeTruthy();
    expect(storage.getItem(LOCAL_MODE_KEY)).toBe('1');
  });

  it('gives way to an archive dropped on the sign-in screen, and stays away once it is done', async () => {
    const { view, library, fail } = cloudApp();
    expect(view.container.querySelector('.login-card')).toBeTruthy();
    act(() => void window.dispatchEvent(dragEvent('drop', ['Files'], [zipFile('uno.zip') as File])));
    expect(view.container.querySelector('.login-card')).toBeNull();
    expect(view.container.querySelector('.load-name')?.textContent).toBe('uno.zip');
    // A failed import leaves its message on the drop screen instead of going back behind the sign-in screen.
    await act(() => fail('uno.zip', '«uno.zip» está dañado'));
    await waitFor(() => expect(library.job).toBeNull());
    expect(view.container.querySelector('.login-card')).toBeNull();
    expect(view.container.querySelector('.drop-screen')?.textContent).toContain('«uno.zip» está dañado');
  });

  it('shows the sign-in screen again when a session that imported ends with nothing open', async () => {
    const { view, fail } = cloudApp();
    await signIn();
    act(() => void window.dispatchEvent(dragEvent('drop', ['Files'], [zipFile('uno.zip') as File])));
    await act(() => fail('uno.zip', '«uno.zip» está dañado'));
    await waitFor(() => expect(view.container.querySelector('.load-name')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    expect(view.container.querySelector('.login-card')).toBeTruthy();
  });

  it('keeps open chats on screen after signing out, and signs in again from the sidebar', async () => {
    const { view, library, finish, storage } = cloudApp();
    await signIn();
    expect(view.container.querySelector('.account-bar.floating')).toBeTruthy();
    act(() => library.addFiles([zipFile('uno.zip')]));
    await act(() => finish('uno.zip', 'Uno', ['Ana: hola']));
    await waitFor(() => expect(view.container.querySelector('.sidebar .account-bar:not(.floating)')).toBeTruthy());

    fireEvent.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    expect(view.container.querySelector('.layout')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Iniciar sesión para guardar tus chats' }));
    expect(view.container.querySelector('.login-card')).toBeTruthy();
    await signIn();
    expect(view.container.querySelector('.layout')).toBeTruthy();
    expect(storage.getItem(LOCAL_MODE_KEY)).toBeNull();
  });

  it('opens the workspace for stored chats alone, and closes the admin panel with the session', async () => {
    const { view } = cloudApp({ remote: [STORED] });
    await signIn();
    await waitFor(() => expect(view.container.querySelector('.cloud-head')?.textContent).toBe('En tu nube'));
    expect(screen.getByText('Elegí un chat de la lista')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Panel de administración' }));
    expect(screen.getByRole('dialog', { name: 'Panel de administración' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    // Signing in again does not bring the panel back by itself.
    await signIn();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
