// The cloud status of an open chat beside its title in the chat list: stored, uploading with its percentage, or
// failed with a retry button.
import type { ChatRecord } from '../import/chatLibrary';

export interface SyncBadgeProps {
  chat: ChatRecord;
  onRetry: (chatId: string) => void;
}

/** Whole percent, halves up. Uploads report at most 0.99 before their final answer, so this stays at most 99. */
export const uploadPercent = (progress: number) => Math.round(progress * 100);

export function SyncBadge({ chat, onRetry }: SyncBadgeProps) {
  const { cloud } = chat;
  if (!cloud) return null;
  switch (cloud.status) {
    case 'synced':
      return (
        <span class="sync-badge" title="Guardado en tu nube">
          ☁️
        </span>
      );
    case 'uploading':
      return (
        <span class="sync-badge uploading" title="Subiendo a tu nube…">
          ↑ {uploadPercent(cloud.progress)}%
        </span>
      );
    case 'error':
      return (
        <button
          type="button"
          class="sync-badge sync-error"
          title={`No se pudo guardar: ${cloud.error || 'error'} — click para reintentar`}
          onClick={(event) => {
            // The badge sits inside the chat's row: retrying must not also select it.
            event.stopPropagation();
            onRetry(chat.id);
          }}
        >
          ⚠️
        </button>
      );
  }
}
