// The centred notice that stands where there is nothing to show.

export interface EmptyStateProps {
  title: string;
  hint?: string;
}

export function EmptyState({ title, hint }: EmptyStateProps) {
  return (
    <div class="empty-state">
      <div class="empty-icon" aria-hidden="true">
        🕳️
      </div>
      <p class="empty-title">{title}</p>
      {hint ? <p class="empty-hint">{hint}</p> : null}
    </div>
  );
}
