// @vitest-environment happy-dom
// The administration panel: figures, online window, tables, the three actions and the refresh timer.
import { act, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AdminPanel, type AdminClient } from './AdminPanel';
import { ApiError, type AdminOverview, type AdminUser, type CloudChatEntry } from './types';

const NOW = new Date('2026-12-16T12:00:00Z').getTime();
const ago = (ms: number) => new Date(NOW - ms).toISOString();

const user = (sub: string, fields: Partial<AdminUser>): AdminUser => ({
  sub,
  name: '',
  email: `${sub}@example.com`,
  admin: false,
  lastSeenAt: ago(86_400_000),
  chatCount: 0,
  bytesUsed: 0,
  ...fields,
});
const chat = (id: string, ownerSub: string, title: string): CloudChatEntry => ({
  id,
  ownerSub,
  title,
  fileName: `${title}.zip`,
  sizeBytes: 1536,
  messageCount: 12345,
  uploadedAt: '2026-12-01T10:00:00Z',
});

const OVERVIEW: AdminOverview = {
  users: [
    user('ana', { name: 'Ana', lastSeenAt: ago(4 * 60_000 + 59_000), chatCount: 2, bytesUsed: 3072 }),
    user('beto', { lastSeenAt: ago(5 * 60_000) }),
    user('bea', { name: 'Bea', admin: true, picture: 'https://fotos.example/bea.png', lastSeenAt: ago(0) }),
  ],
  chats: [chat('c1', 'ana', 'Familia'), chat('c2', 'ido', 'Viejo')],
  totalBytes: 3072,
  dropbox: { usedBytes: 1024 ** 3, allocatedBytes: 2 * 1024 ** 4 },
};

function client(overview: AdminOverview = OVERVIEW) {
  return {
    fetchAdminOverview: vi.fn(async () => overview),
    downloadCloudArchive: vi.fn(async (_t: string, entry: CloudChatEntry) => new TextEncoder().encode(entry.id)),
    deleteCloudChat: vi.fn(async () => undefined),
  } satisfies AdminClient;
}

const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
const flush = () => advance(0);
const text = (selector: string) => [...document.querySelectorAll(selector)].map((el) => el.textContent);

function open(fake = client(), extra: Partial<Parameters<typeof AdminPanel>[0]> = {}) {
  const props = {
    onClose: vi.fn(),
    onOpenChat: vi.fn(),
    onDeleted: vi.fn(),
    confirm: vi.fn(() => true),
    save: vi.fn(),
  };
  const view = render(<AdminPanel token="tok" client={fake} {...props} {...extra} />);
  return { ...props, ...extra, fake, view };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe('AdminPanel', () => {
  it('shows the figures, the online window at 4:59 and 5:00, and the owners', async () => {
    open();
    expect(screen.getByText('Cargando…')).toBeTruthy();
    await flush();
    expect(text('.admin-card-value')).toEqual(['2', '3', '2', '3.0 KB']);
    expect(text('.admin-card-label')).toEqual([
      'conectados ahora',
      'usuarios',
      'chats guardados',
      'de la app · Dropbox: 1.0 GB / 2.0 TB',
    ]);
    expect(text('.admin-status')).toEqual(['● En línea', 'hace 5 min', '● En línea']);
    expect(text('.admin-status.online')).toHaveLength(2);
    expect(text('.admin-user-name')).toEqual(['Ana', 'beto@example.com', 'Bea']);
    expect(text('.admin-badge')).toEqual(['admin']);
    expect(text('.account-avatar-fallback')).toEqual(['A', 'B']);
    expect(document.querySelector('.admin-user img')?.getAttribute('referrerpolicy')).toBe('no-referrer');
    // Owner by e-mail, or by subject when the owner is not among the users.
    const rows = [...document.querySelectorAll('.admin-section:nth-of-type(2) tbody tr')];
    expect(rows.map((row) => [...row.children].slice(1, 5).map((td) => td.textContent))).toEqual([
      ['ana@example.com', '1.5 KB', '12.345', '01/12/26'],
      ['ido', '1.5 KB', '12.345', '01/12/26'],
    ]);
  });

  it('reads "usados por la app" without Dropbox figures and says when nothing is stored', async () => {
    open(client({ users: [], chats: [], totalBytes: 0 }));
    await flush();
    expect(text('.admin-card-label')[3]).toBe('usados por la app');
    expect(screen.getByText('Todavía no hay chats guardados.')).toBeTruthy();
  });

  it('reloads every 30 s and on ⟳ while open, keeps the last overview on a failure, and stops when closed', async () => {
    const fake = client();
    const { view } = open(fake);
    await flush();
    expect(fake.fetchAdminOverview).toHaveBeenCalledTimes(1);
    fake.fetchAdminOverview.mockRejectedValueOnce(new ApiError('Solo para administradores', 403));
    await advance(30_000);
    expect(fake.fetchAdminOverview).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('alert').textContent).toBe('⚠️ Solo para administradores');
    expect(text('.admin-card-value')).toHaveLength(4);
    fireEvent.click(screen.getByTitle('Actualizar'));
    await flush();
    expect(fake.fetchAdminOverview).toHaveBeenCalledTimes(3);
    expect(screen.queryByRole('alert')).toBeNull();
    view.unmount();
    await advance(120_000);
    expect(fake.fetchAdminOverview).toHaveBeenCalledTimes(3);
  });

  it('runs Ver, Descargar and Eliminar with the row busy meanwhile', async () => {
    const { fake, onOpenChat, onDeleted, confirm, save, onClose } = open();
    await flush();
    const buttons = (label: string) => screen.getAllByRole('button', { name: label }) as HTMLButtonElement[];

    fireEvent.click(buttons('Ver')[0]);
    expect(onOpenChat).toHaveBeenCalledWith(OVERVIEW.chats[0]);

    let answer: (bytes: Uint8Array<ArrayBuffer>) => void = () => undefined;
    fake.downloadCloudArchive.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    fireEvent.click(buttons('Descargar')[1]);
    expect([...buttons('Ver'), ...buttons('Descargar'), ...buttons('Eliminar')].map((b) => b.disabled)).toEqual([
      false,
      true,
      false,
      true,
      false,
      true,
    ]);
    const bytes = new Uint8Array([80, 75]);
    answer(bytes);
    await flush();
    expect(fake.downloadCloudArchive).toHaveBeenCalledWith('tok', OVERVIEW.chats[1]);
    expect(save).toHaveBeenCalledWith(bytes, 'Viejo.zip');
    expect(buttons('Descargar')[1].disabled).toBe(false);

    fireEvent.click(buttons('Eliminar')[0]);
    expect(confirm).toHaveBeenCalledWith(
      '¿Eliminar «Familia» (1.5 KB) de ana@example.com?\nSe borra el zip de Dropbox. No se puede deshacer.',
    );
    await flush();
    expect(fake.deleteCloudChat).toHaveBeenCalledWith('tok', 'ana', 'c1');
    expect(onDeleted).toHaveBeenCalledWith(OVERVIEW.chats[0]);
    expect(fake.fetchAdminOverview).toHaveBeenCalledTimes(2);

    fireEvent.click(screen.getByRole('button', { name: 'Cerrar panel' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('keeps a row busy until its own action ends, whatever another row does meanwhile', async () => {
    const fake = client();
    const answers: ((bytes: Uint8Array<ArrayBuffer>) => void)[] = [];
    fake.downloadCloudArchive.mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    open(fake);
    await flush();
    const disabled = () =>
      (screen.getAllByRole('button', { name: 'Descargar' }) as HTMLButtonElement[]).map((b) => b.disabled);
    fireEvent.click(screen.getAllByRole('button', { name: 'Descargar' })[1]);
    fireEvent.click(screen.getAllByRole('button', { name: 'Descargar' })[0]);
    expect(disabled()).toEqual([true, true]);
    answers[1](new Uint8Array([1]));
    await flush();
    expect(disabled()).toEqual([false, true]);
    answers[0](new Uint8Array([2]));
    await flush();
    expect(disabled()).toEqual([false, false]);
  });

  it('asks before deleting and shows a failed action in the alert box', async () => {
    const fake = client();
    fake.downloadCloudArchive.mockRejectedValueOnce(new ApiError('No pude descargar «Familia»', 500));
    const { confirm } = open(fake, { confirm: vi.fn(() => false) });
    await flush();
    fireEvent.click(screen.getAllByRole('button', { name: 'Eliminar' })[1]);
    expect(confirm).toHaveBeenCalledWith(
      '¿Eliminar «Viejo» (1.5 KB) de ido?\nSe borra el zip de Dropbox. No se puede deshacer.',
    );
    expect(fake.deleteCloudChat).not.toHaveBeenCalled();
    fireEvent.click(screen.getAllByRole('button', { name: 'Descargar' })[0]);
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('⚠️ No pude descargar «Familia»');
    expect((screen.getAllByRole('button', { name: 'Descargar' })[0] as HTMLButtonElement).disabled).toBe(false);
  });
});
