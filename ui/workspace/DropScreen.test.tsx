// @vitest-environment happy-dom
import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { ImportJob } from '../import/chatLibrary';
import { DropScreen, type DropScreenProps } from './DropScreen';

const props = (change: Partial<DropScreenProps> = {}): DropScreenProps => ({
  job: null,
  error: null,
  dragging: false,
  onPick: () => undefined,
  cloudActive: false,
  ...change,
});

const zone = () => screen.getByRole('button', { name: /^Cargar los zips de chats exportados / });

describe('DropScreen', () => {
  it('invites to drop, in the local wording and, while signed in, the cloud one', () => {
    const { container, rerender } = render(<DropScreen {...props()} />);
    expect(zone().tabIndex).toBe(0);
    expect(container.querySelector('.drop-icon')?.getAttribute('aria-hidden')).toBe('true');
    expect(container.querySelector('h1')?.textContent).toBe('Charlario');
    expect(container.querySelector('.drop-title')?.textContent).toBe('Arrastrá los .zip exportados de WhatsApp');
    const sub = container.querySelector('.drop-sub')!;
    expect(sub.innerHTML).toBe(
      'podés cargar varios chats a la vez, o hacer click para elegirlos.<br>Se procesa todo en tu compu: nada sale del navegador.',
    );
    expect(container.querySelector('.drop-hint')?.innerHTML).toBe(
      'WhatsApp &gt; Chat &gt; Exportar chat &gt; <b>Incluir archivos</b>',
    );
    expect(container.querySelector('.credits:not(.compact)')).not.toBeNull();

    rerender(<DropScreen {...props({ cloudActive: true })} />);
    expect(sub.textContent).toMatch(
      /elegirlos\.Se guardan en tu nube para volver a abrirlos desde cualquier dispositivo\.$/,
    );
  });

  it('shows the job instead of the invitation, with a sliding bar until progress is known', () => {
    const job: ImportJob = { fileName: 'Chat de WhatsApp con Ana.zip', progress: null, queued: 2 };
    const { container, rerender } = render(<DropScreen {...props({ job })} />);
    expect(container.querySelector('.drop-title')).toBeNull();
    expect(zone().classList.contains('loading')).toBe(true);
    expect(container.querySelector('.load-name')?.textContent).toBe('Chat de WhatsApp con Ana.zip');
    expect(container.querySelector('.bar')?.className).toBe('bar indeterminate');
    expect(container.querySelector('.bar')?.childElementCount).toBe(0);
    expect(container.querySelector('.load-label')?.textContent).toBe('Leyendo el zip… · 2 en cola');

    rerender(
      <DropScreen {...props({ job: { ...job, progress: { loadedFiles: 1, totalFiles: 8, currentFile: 'a' } } })} />,
    );
    expect(container.querySelector('.bar')?.className).toBe('bar');
    expect(container.querySelector<HTMLElement>('.bar-fill')?.style.width).toBe('13%');
    expect(container.querySelector('.load-label')?.textContent).toBe('Descomprimiendo archivos 1/8 · 2 en cola');
  });

  it('opens its picker on click, Enter and Space, but not during a job', () => {
    const { container, rerender } = render(<DropScreen {...props({ error: 'algo' })} />);
    const input = container.querySelector<HTMLInputElement>('input[type=file]')!;
    const opened = vi.spyOn(input, 'click');
    fireEvent.click(zone());
    fireEvent.keyDown(zone(), { key: 'Enter' });
    fireEvent.keyDown(zone(), { key: ' ' });
    fireEvent.keyDown(zone(), { key: 'a' });
    // The error box lies inside the zone and opens the picker like the rest of it.
    fireEvent.click(container.querySelector('.drop-error')!);
    expect(opened).toHaveBeenCalledTimes(4);

    rerender(<DropScreen {...props({ job: { fileName: 'a.zip', progress: null, queued: 0 } })} />);
    fireEvent.click(zone());
    fireEvent.keyDown(zone(), { key: 'Enter' });
    expect(opened).toHaveBeenCalledTimes(4);
  });

  it('hands picked files on in their order, once', () => {
    const onPick = vi.fn();
    const { container } = render(<DropScreen {...props({ onPick })} />);
    const input = container.querySelector<HTMLInputElement>('input[type=file]')!;
    const files = [new File(['PK'], 'b.zip'), new File(['PK'], 'a.zip')];
    Object.defineProperty(input, 'files', { value: files });
    const zoneClicked = vi.fn();
    zone().addEventListener('click', zoneClicked);
    fireEvent.click(input);
    fireEvent.change(input);
    expect(onPick.mock.calls).toEqual([[files]]);
    expect(zoneClicked).not.toHaveBeenCalled();
  });

  it('shows the error with its sign and no close button', () => {
    const { container } = render(<DropScreen {...props({ error: '«notas.txt» no es un .zip' })} />);
    const box = container.querySelector('.drop-error')!;
    expect(box.textContent).toBe('⚠️ «notas.txt» no es un .zip');
    expect(box.querySelector('button')).toBeNull();
  });
});
