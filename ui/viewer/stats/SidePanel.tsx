// The frame of a panel beside the timeline: a named landmark with its title and close button, closed by
// Escape too, and a boundary so that a panel that fails shows a notice instead of taking the chat view with it.
import { Component } from 'preact';
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import './sidePanel.css';

export interface SidePanelProps {
  /** The panel's name: its heading and the landmark's accessible name. */
  title: string;
  onClose: () => void;
  children: ComponentChildren;
}

export function SidePanel({ title, onClose, children }: SidePanelProps) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      // Escape belongs to what is in front: the lightbox, or a field outside the panel (the search clears).
      if (document.querySelector('.lightbox') !== null) return;
      const target = event.target as Element | null;
      if (target?.closest?.('input, select, textarea') && !target.closest('.side-panel')) return;
      close.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
  return (
    <aside class="side-panel" aria-label={title}>
      <div class="side-panel-head">
        <h3>{title}</h3>
        <button
          type="button"
          class="btn-icon"
          aria-label={`Cerrar ${title}`}
          title="Cerrar (Esc)"
          onClick={() => close.current()}
        >
          ✕
        </button>
      </div>
      <PanelBoundary>{children}</PanelBoundary>
    </aside>
  );
}

class PanelBoundary extends Component<{ children: ComponentChildren }, { failed: boolean }> {
  state = { failed: false };

  componentDidCatch() {
    this.setState({ failed: true });
  }

  render() {
    return this.state.failed ? (
      <p class="side-panel-error" role="alert">
        ⚠️ No pude mostrar este panel.
      </p>
    ) : (
      this.props.children
    );
  }
}
