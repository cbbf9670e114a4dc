// @vitest-environment happy-dom
import { fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

let failures = 0;
let mounts = 0;
function Fragile({ label }: { label: string }) {
  if (failures > 0) {
    failures--;
    throw new Error(`falla ${label}`);
  }
  mounts++;
  return <p>{label}</p>;
}

describe('ErrorBoundary', () => {
  afterEach(() => vi.restoreAllMocks());

  it('shows the notice in place of the failed view only, logs the error, and mounts the view again on retry', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    failures = 1;
    mounts = 0;
    render(
      <div>
        <ErrorBoundary part="la vista">
          <Fragile label="vista" />
        </ErrorBoundary>
        <ErrorBoundary part="la lista">
          <p>lista</p>
        </ErrorBoundary>
      </div>,
    );
    expect(screen.getByRole('alert').textContent).toContain('⚠️ Algo falló al mostrar esta parte.');
    expect(screen.getByText('lista')).toBeTruthy();
    expect(screen.queryByText('vista')).toBeNull();
    expect(logged).toHaveBeenCalledWith(
      'No se pudo mostrar la vista:',
      expect.objectContaining({ message: 'falla vista' }),
    );

    // A part that fails again shows the notice again; once it draws, it is back.
    failures = 1;
    fireEvent.click(screen.getByRole('button', { name: 'Volver a intentar' }));
    expect(screen.getByRole('alert')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Volver a intentar' }));
    expect(screen.getByText('vista')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(mounts).toBe(1);
  });
});
