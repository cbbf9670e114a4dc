// The line shown after the desktop window has recovered from a crash of the page's process.
import './recoveryNotice.css';

export const RECOVERY_TEXT = 'La ventana se recuperó de un error. Volvé a abrir tus chats.';

interface RecoveryNoticeProps {
  onClose: () => void;
}

export function RecoveryNotice({ onClose }: RecoveryNoticeProps) {
  return (
    <p class="recovery-notice" role="alert">
      <span>⚠️ {RECOVERY_TEXT}</span>
      <button type="button" class="recovery-close" aria-label="Cerrar aviso" onClick={onClose}>
        ✕
      </button>
    </p>
  );
}
