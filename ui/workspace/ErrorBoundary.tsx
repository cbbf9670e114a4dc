// Keeps a failing view to itself: what it drew is replaced by a notice with a retry, the rest of
// the app keeps working, and the error goes to the console.
import { Component, Fragment, type ComponentChildren } from 'preact';

export interface ErrorBoundaryProps {
  /** Which part this is, for the console. */
  part: string;
  children?: ComponentChildren;
}

interface ErrorBoundaryState {
  failed: boolean;
  /** Grows with every retry, so the part is mounted afresh rather than updated. */
  attempt: number;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { failed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  componentDidCatch(error: unknown): void {
    console.error(`No se pudo mostrar ${this.props.part}:`, error);
    this.setState({ failed: true });
  }

  render() {
    if (this.state.failed) {
      return (
        <div class="view-error" role="alert">
          <p>⚠️ Algo falló al mostrar esta parte.</p>
          <button type="button" onClick={() => this.setState((last) => ({ failed: false, attempt: last.attempt + 1 }))}>
            Volver a intentar
          </button>
        </div>
      );
    }
    return <Fragment key={this.state.attempt}>{this.props.children}</Fragment>;
  }
}
