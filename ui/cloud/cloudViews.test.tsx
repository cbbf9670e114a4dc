// @vitest-environment happy-dom
// The small cloud views: the sync badge, the "En tu nube" list, the account bar and the sign-in screen.
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { ChatRecord, CloudState } from '../import/chatLibrary';
import { AccountBar } from './AccountBar';
import { CloudList } from './CloudList';
import { LoginView } from './LoginView';
import { SyncBadge } from './SyncBadge';
import type { CloudChatEntry } from './types';

const record = (id: string, cloud: CloudState | null) => ({ id, title: id, cloud }) as unknown as ChatRecord;
const entry = (id: string, title: string): CloudChatEntry => ({
  id,
  ownerSub: 'sub-ana',
  title,
  fileName: `${title}.zip`,
  sizeBytes: 2_621_440,
  messageCount: 12345,
  uploadedAt: '2026-03-05T10:00:00Z',
});

describe('SyncBadge', () => {
  it.each([
    { cloud: null, text: null, title: null },
    { cloud: { id: 'c1', status: 'synced', progress: 1 }, text: '☁️', title: 'Guardado en tu nube' },
    { cloud: { id: '', status: 'uploading', progress: 0 }, text: '↑ 0%', title: 'Subiendo a tu nube…' },
    { cloud: { id: '', status: 'uploading', progress: 0.125 }, text: '↑ 13%', title: 'Subiendo a tu nube…' },
    { cloud: { id: '', status: 'uploading', progress: 0.99 }, text: '↑ 99%', title: 'Subiendo a tu nube…' },
    {
      cloud: { id: '', status: 'error', progress: 0, error: 'Error 500' },
      text: '⚠️',
      title: 'No se pudo guardar: Error 500 — click para reintentar',
    },
    {
      cloud: { id: '', status: 'error', progress: 0 },
      text: '⚠️',
      title: 'No se pudo guardar: error — click para reintentar',
    },
  ] as const)('shows $text for $cloud.status', ({ cloud, text, title }) => {
    const { container } = render(
      <SyncBadge chat={record('a', cloud as CloudState | null)} onRetry={() => undefined} />,
    );
    const badge = container.querySelector('.sync-badge');
    expect(badge?.textContent ?? null).toBe(text);
    expect(badge?.getAttribute('title') ?? null).toBe(title);
  });

  it('retries from the error sign without selecting the row', () => {
    const onRetry = vi.fn();
    const onRow = vi.fn();
    render(
      <div onClick={onRow}>
        <SyncBadge chat={record('chat-7', { id: '', status: 'error', progress: 0, error: 'x' })} onRetry={onRetry} />
      </div>,
    );
    fireEvent.click(screen.getByRole('button'));
    expect(onRetry).toHaveBeenCalledWith('chat-7');
    expect(onRow).not.toHaveBeenCalled();
  });
});

describe('CloudList', () => {
  const remote = [entry('c1', 'Familia'), entry('c2', 'Trabajo'), entry('c3', 'Fútbol')];

  it('lists the stored chats that are not open, busy while downloading', () => {
    const { container } = render(
      <CloudList
        chats={[record('chat-1', { id: 'c2', status: 'synced', progress: 1 })]}
        remote={remote}
        downloading={new Set(['c3'])}
        onOpenRemote={() => undefined}
        onDeleteRemote={() => undefined}
      />,
    );
    expect(container.querySelector('.cloud-head')?.textContent).toBe('En tu nube');
    const rows = [...container.querySelectorAll<HTMLElement>('.chat-item')];
    expect(rows.map((row) => [row.className, row.title, row.querySelector('.chat-item-title')?.textContent])).toEqual([
      ['chat-item cloud', 'Abrir este chat', '☁️ Familia'],
      ['chat-item cloud busy', 'Descargando…', '⏳ Fútbol'],
    ]);
    expect(rows[0].querySelector('.chat-item-sub')?.textContent).toBe('2.5 MB · 12.345 mensajes · 05/03/26');
  });

  it('leaves the section out when every stored chat is open', () => {
    const { container } = render(
      <CloudList
        chats={[record('chat-1', { id: 'c1', status: 'synced', progress: 1 })]}
        remote={[entry('c1', 'Familia')]}
        downloading={new Set()}
        onOpenRemote={() => undefined}
        onDeleteRemote={() => undefined}
      />,
    );
    expect(container.innerHTML).toBe('');
  });

  it('opens by click or Enter unless downloading, and deletes only after confirmation', () => {
    const onOpenRemote = vi.fn();
    const onDeleteRemote = vi.fn();
    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(
      <CloudList
        chats={[]}
        remote={remote}
        downloading={new Set(['c3'])}
        onOpenRemote={onOpenRemote}
        onDeleteRemote={onDeleteRemote}
        confirm={confirm}
      />,
    );
    fireEvent.click(screen.getAllByTitle('Abrir este chat')[0].querySelector('.chat-item-title')!);
    fireEvent.keyDown(screen.getAllByTitle('Abrir este chat')[1], { key: 'Enter' });
    fireEvent.click(screen.getByTitle('Descargando…'));
    expect(onOpenRemote.mock.calls).toEqual([[remote[0]], [remote[1]]]);

    const del = screen.getByRole('button', { name: 'Borrar Familia de la nube' });
    fireEvent.click(del);
    fireEvent.click(del);
    expect(confirm.mock.calls).toEqual([
      ['¿Borrar «Familia» de la nube? No se puede deshacer.'],
      ['¿Borrar «Familia» de la nube? No se puede deshacer.'],
    ]);
    expect(onDeleteRemote.mock.calls).toEqual([[remote[0]]]);
    expect(onOpenRemote).toHaveBeenCalledTimes(2);
  });
});

describe('AccountBar', () => {
  it('shows the photo or the initial, the name or else the e-mail, and the admin button only for admins', () => {
    const onOpenAdmin = vi.fn();
    const onLogout = vi.fn();
    const { container, rerender } = render(
      <AccountBar
        profile={{ name: '', email: 'érica@example.com', admin: false }}
        onOpenAdmin={onOpenAdmin}
        onLogout={onLogout}
        floating
      />,
    );
    expect(container.firstElementChild?.className).toBe('account-bar floating');
    expect(container.querySelector('.account-avatar-fallback')?.textContent).toBe('É');
    expect(container.querySelector('.account-name')?.textContent).toBe('érica@example.com');
    expect(screen.queryByRole('button', { name: 'Panel de administración' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    expect(onLogout).toHaveBeenCalled();

    rerender(
      <AccountBar
        profile={{ name: 'Bea', email: 'bea@example.com', picture: 'https://fotos.example/b.png', admin: true }}
        onOpenAdmin={onOpenAdmin}
        onLogout={onLogout}
        floating={false}
      />,
    );
    expect(container.firstElementChild?.className).toBe('account-bar');
    const photo = container.querySelector('img.account-avatar')!;
    expect([photo.getAttribute('alt'), photo.getAttribute('referrerpolicy')]).toEqual(['', 'no-referrer']);
    expect(container.querySelector('.account-email')?.textContent).toBe('bea@example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Panel de administración' }));
    expect(onOpenAdmin).toHaveBeenCalled();
  });
});

describe('LoginView', () => {
  it("loads the provider's script, renders its button and passes on the credential", async () => {
    const appended: HTMLScriptElement[] = [];
    const append = vi.spyOn(document.head, 'appendChild').mockImplementation((node) => {
      appended.push(node as HTMLScriptElement);
      return node;
    });
    const initialize = vi.fn();
    const onCredential = vi.fn();
    const onUseLocal = vi.fn();
    render(
      <LoginView
        error="No pudimos validar tu cuenta"
        onCredential={onCredential}
        onUseLocal={onUseLocal}
        clientId="cliente-1"
        scriptUrl="https://idp.example/client.js"
      />,
    );
    expect(appended.map((script) => script.src)).toEqual(['https://idp.example/client.js']);
    window.google = {
      accounts: {
        id: {
          initialize,
          renderButton: (element: HTMLElement) =>
            element.append(Object.assign(document.createElement('button'), { textContent: 'Acceder' })),
        },
      },
    };
    appended[0].onload!(new Event('load'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Acceder' })).toBeTruthy());
    expect(initialize.mock.calls[0][0].client_id).toBe('cliente-1');
    initialize.mock.calls[0][0].callback({ credential: 'cred-1' });
    expect(onCredential).toHaveBeenCalledWith('cred-1');
    expect(screen.getByRole('alert').textContent).toBe('⚠️ No pudimos validar tu cuenta');
    fireEvent.click(screen.getByRole('button', { name: 'Seguir sin cuenta' }));
    expect(onUseLocal).toHaveBeenCalled();
    append.mockRestore();
    delete window.google;
  });
});
