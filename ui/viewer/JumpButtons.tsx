// The two floating buttons that jump to the start and to the end of the chat.
import { StrokeIcon } from './StrokeIcon';

export function JumpButtons({ onStart, onEnd }: { onStart: () => void; onEnd: () => void }) {
  return (
    <div class="jump-btns">
      <button
        type="button"
        class="jump-btn"
        title="Ir al inicio del chat"
        aria-label="Ir al inicio del chat"
        onClick={onStart}
      >
        <StrokeIcon path="M6 17l6-6 6 6M6 11l6-6 6 6" />
      </button>
      <button
        type="button"
        class="jump-btn"
        title="Ir al final del chat"
        aria-label="Ir al final del chat"
        onClick={onEnd}
      >
        <StrokeIcon path="M6 7l6 6 6-6M6 13l6 6 6-6" />
      </button>
    </div>
  );
}
