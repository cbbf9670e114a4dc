// The administration panel: figures, the users with their online state and every stored chat with view, download
// and delete, refreshed every 30 s while it is open.
import { useEffect, useRef, useState } from 'preact/hooks';
import { formatBytes, formatCount, formatRelativeTime } from '../workspace/format';
import * as api from './api';
import { Avatar } from './Avatar';
import { shortDateOf } from './dates';
import { saveArchive } from './download';
import type { AdminOverview, AdminUser, CloudChatEntry } from './types';

/** A user seen less than this long ago counts as online: 5 minutes. */
export const ONLINE_WINDOW_MS = 300_000;
/** The panel reloads this often while open: 30 seconds. */
export const ADMIN_REFRESH_MS = 30_000;

export interface AdminClient {
  fetchAdminOverview: typeof api.fetchAdminOverview;
  downloadCloudArchive: typeof api.downloadCloudArchive;
  deleteCloudChat: typeof api.deleteCloudChat;
}

export interface AdminPanelProps {
  token: string;
  onClose: () => void;
  onOpenChat: (entry: CloudChatEntry) => void;
  onDeleted: (entry: CloudChatEntry) => void;
  client?: AdminClient;
  confirm?: (question: string) => boolean;
  /** Saves a downloaded archive under its name; by default through the web view's download. */
  save?: (bytes: Uint8Array, fileName: string) => void;
}

export function isOnline(user: AdminUser, now: number): boolean {
  // An unreadable time gives NaN, which is never below the window.
  return now - new Date(user.lastSeenAt).getTime() < ONLINE_WINDOW_MS;
}

/** A stored chat's row: ids are the service's per owner, so the owner is part of it. */
const rowKey = (entry: CloudChatEntry) => `${entry.ownerSub}/${entry.id}`;

const messageOf = (error: unknown) => (error instanceof Error && error.message ? error.message : String(error));

export function AdminPanel({
  token,
  onClose,
  onOpenChat,
  onDeleted,
  client = api,
  confirm,
  save = saveArchive,
}: AdminPanelProps) {
  const [overview, setOverview] = useState<{ data: AdminOverview; online: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Rows whose action runs: each row stays busy until its own action ends, whatever other rows do meanwhile.
  const [busyIds, setBusyIds] = useState<ReadonlySet<string>>(() => new Set());
  const alive = useRef(true);
  const ask = confirm ?? ((question: string) => window.confirm(question));

  const load = async () => {
    try {
      const data = await client.fetchAdminOverview(token);
      if (!alive.current) return;
      const now = Date.now();
      setOverview({ data, online: data.users.filter((user) => isOnline(user, now)).length });
      setError(null);
    } catch (failure) {
      if (alive.current) setError(messageOf(failure));
    }
  };

  useEffect(() => {
    alive.current = true;
    void load();
    const timer = setInterval(() => void load(), ADMIN_REFRESH_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
    // A new token is a new session: load afresh for it.
  }, [token]);

  const owners = new Map((overview?.data.users ?? []).map((user) => [user.sub, user]));
  const ownerOf = (entry: CloudChatEntry) => owners.get(entry.ownerSub)?.email ?? entry.ownerSub;

  const runFor = async (entry: CloudChatEntry, action: () => Promise<void>) => {
    const key = rowKey(entry);
    setBusyIds((busy) => new Set(busy).add(key));
    try {
      await action();
    } catch (failure) {
      if (alive.current) setError(messageOf(failure));
    } finally {
      if (alive.current) {
        setBusyIds((busy) => {
          const left = new Set(busy);
          left.delete(key);
          return left;
        });
      }
    }
  };

  // The direct address from the service, fetched by the page (through the service when the storage refuses it),
  // then saved under the chat's file name.
  const downloadEntry = (entry: CloudChatEntry) =>
    runFor(entry, async () => save(await client.downloadCloudArchive(token, entry), entry.fileName));

  const deleteEntry = (entry: CloudChatEntry) => {
    const question =
      `¿Eliminar «${entry.title}» (${formatBytes(entry.sizeBytes)}) de ${ownerOf(entry)}?\n` +
      'Se borra el zip de Dropbox. No se puede deshacer.';
    if (!ask(question)) return;
    void runFor(entry, async () => {
      await client.deleteCloudChat(token, entry.ownerSub, entry.id);
      onDeleted(entry);
      void load();
    });
  };

  return (
    <div class="admin-overlay" role="dialog" aria-modal="true" aria-label="Panel de administración">
      <div class="admin-panel">
        <div class="admin-head">
          <h2>Panel de administración</h2>
          <div class="admin-head-actions">
            <button
              type="button"
              class="btn-icon"
              title="Actualizar"
              aria-label="Actualizar"
              onClick={() => void load()}
            >
              ⟳
            </button>
            <button type="button" class="btn-icon" title="Cerrar" aria-label="Cerrar panel" onClick={onClose}>
              ✕
            </button>
          </div>
        </div>
        {error ? (
          <div class="sidebar-error" role="alert">
            <span>⚠️ {error}</span>
          </div>
        ) : null}
        {overview ? (
          <OverviewView
            overview={overview.data}
            online={overview.online}
            ownerOf={ownerOf}
            busyIds={busyIds}
            onView={onOpenChat}
            onDownload={(entry) => void downloadEntry(entry)}
            onDelete={deleteEntry}
          />
        ) : (
          <div class="admin-loading">Cargando…</div>
        )}
      </div>
    </div>
  );
}

interface OverviewViewProps {
  overview: AdminOverview;
  online: number;
  ownerOf: (entry: CloudChatEntry) => string;
  busyIds: ReadonlySet<string>;
  onView: (entry: CloudChatEntry) => void;
  onDownload: (entry: CloudChatEntry) => void;
  onDelete: (entry: CloudChatEntry) => void;
}

function OverviewView({ overview, online, ownerOf, busyIds, onView, onDownload, onDelete }: OverviewViewProps) {
  const { users, chats, totalBytes, dropbox } = overview;
  const now = Date.now();
  return (
    <>
      <div class="admin-cards">
        <Card value={String(online)} label="conectados ahora" />
        <Card value={String(users.length)} label="usuarios" />
        <Card value={String(chats.length)} label="chats guardados" />
        <Card
          value={formatBytes(totalBytes)}
          label={
            dropbox
              ? `de la app · Dropbox: ${formatBytes(dropbox.usedBytes)} / ${formatBytes(dropbox.allocatedBytes)}`
              : 'usados por la app'
          }
        />
      </div>
      <section class="admin-section">
        <h3>Usuarios</h3>
        <div class="admin-table-wrap">
          <table class="admin-table">
            <thead>
              <tr>
                <th>Usuario</th>
                <th>Estado</th>
                <th>Chats</th>
                <th>Espacio</th>
              </tr>
            </thead>
            <tbody>
              {users.map((user) => (
                <tr key={user.sub}>
                  <td>
                    <div class="admin-user">
                      <Avatar name={user.name} email={user.email} picture={user.picture} photoClass="" />
                      <div>
                        <div>
                          <span class="admin-user-name">{user.name || user.email}</span>
                          {user.admin ? <span class="admin-badge">admin</span> : null}
                        </div>
                        <div class="admin-user-email">{user.email}</div>
                      </div>
                    </div>
                  </td>
                  <td>
                    {isOnline(user, now) ? (
                      <span class="admin-status online">● En línea</span>
                    ) : (
                      <span class="admin-status">{formatRelativeTime(user.lastSeenAt)}</span>
                    )}
                  </td>
                  <td>{user.chatCount}</td>
                  <td>{formatBytes(user.bytesUsed)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </section>
      <section class="admin-section">
        <h3>Zips guardados</h3>
        {chats.length === 0 ? (
          <div class="admin-loading">Todavía no hay chats guardados.</div>
        ) : (
          <div class="admin-table-wrap">
            <table class="admin-table">
              <thead>
                <tr>
                  <th>Chat</th>
                  <th>Dueño</th>
                  <th>Tamaño</th>
                  <th>Mensajes</th>
                  <th>Subido</th>
                  <th>Acciones</th>
                </tr>
              </thead>
              <tbody>
                {chats.map((entry) => {
                  const busy = busyIds.has(rowKey(entry));
                  return (
                    <tr key={rowKey(entry)}>
                      <td>
                        <div class="admin-chat-title">{entry.title}</div>
                        <div class="admin-user-email">{entry.fileName}</div>
                      </td>
                      <td>{ownerOf(entry)}</td>
                      <td>{formatBytes(entry.sizeBytes)}</td>
                      <td>{formatCount(entry.messageCount)}</td>
                      <td>{shortDateOf(entry.uploadedAt)}</td>
                      <td>
                        <div class="admin-actions">
                          <button type="button" disabled={busy} onClick={() => onView(entry)}>
                            Ver
                          </button>
                          <button type="button" disabled={busy} onClick={() => onDownload(entry)}>
                            Descargar
                          </button>
                          <button type="button" class="danger" disabled={busy} onClick={() => onDelete(entry)}>
                            Eliminar
                          </button>
                        </div>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>
    </>
  );
}

function Card({ value, label }: { value: string; label: string }) {
  return (
    <div class="admin-card">
      <div class="admin-card-value">{value}</div>
      <div class="admin-card-label">{label}</div>
    </div>
  );
}
