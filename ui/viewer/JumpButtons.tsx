// The two floating buttons that jump to the start and to the end of the chat.

function Chevrons({ path }: { path: string }) {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2.2"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      <path d={path} />
    </svg>
  );
}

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
        <Chevrons path="M6 17l6-6 6 6M6 11l6-6 6 6" />
      </button>
      <button
        type="button"
        class="jump-btn"
        title="Ir al final del chat"
        aria-label="Ir al final del chat"
        onClick={onEnd}
      >
        <Chevrons path="M6 7l6 6 6-6M6 13l6 6 6-6" />
      </button>
    </div>
  );
}
