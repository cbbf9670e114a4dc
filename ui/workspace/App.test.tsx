// @vitest-environment happy-dom
import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { BridgedFile } from '../import/archiveFile';
import { App } from './App';
import type { HostFileDrag } from '../host/hostBridge';
import { dragEvent, fakeLibrary, zipFile } from './testing/fakeLibrary';

vi.mock('../engine', () => ({ initEngine: async () => undefined, parseChatText: () => ({}) }));
// The frame is under test here, not the chat view: a stand-in shows the title and keeps its element per view.
vi.mock('../viewer/ChatView', () => ({
  ChatView: ({ chat, onToggleSidebar }: { chat: { title: string }; onToggleSidebar: () => void }) => (
    <main class="app">
      <button type="button" aria-label="Mostrar u ocultar la lista de chats" onClick={onToggleSidebar} />
      <div class="chat-id">
        <h2>{chat.title}</h2>
      </div>
    </main>
  ),
}));

const pickerOf = (container: Element) => container.querySelector<HTMLInputElement>('input[type=file]')!;

function pick(input: HTMLInputElement, files: File[]) {
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  fireEvent.change(input);
}

const rowTitles = () => [...document.querySelectorAll('.chat-item-title')].map((el) => el.textContent);
const rowOf = (title: string) =>
  [...document.querySelectorAll<HTMLElement>('.chat-item')].find(
    (row) => row.querySelector('.chat-item-title')?.textContent === title,
  )!;
const activeTitle = () => document.querySelector('.chat-item.active .chat-item-title')?.textContent;

/** The workspace with the given chats imported in order (each with two messages by Ana and Beto). */
async function workspaceWith(titles: string[]) {
  const fake = fakeLibrary();
  const hostDrags: ((drag: HostFileDrag) => void)[] = [];
  const subscribeHostFileDrag = (handler: (drag: HostFileDrag) => void) => {
    hostDrags.push(handler);
    return () => hostDrags.splice(hostDrags.indexOf(handler), 1);
  };
  const view = render(<App library={fake.library} subscribeHostFileDrag={subscribeHostFileDrag} />);
  if (titles.length > 0) {
    act(() => fake.library.addFiles(titles.map((title) => zipFile(`${title}.zip`))));
    for (const title of titles) await act(() => fake.finish(`${title}.zip`, title, ['Ana: hola', 'Beto: chau']));
    await waitFor(() => expect(rowTitles()).toEqual(titles));
  }
  const host = (drag: HostFileDrag) => act(() => hostDrags.forEach((handler) => handler(drag)));
  return { ...fake, view, host };
}

describe('choice of screen', () => {
  it('shows the drop screen with the first job, then the workspace with the queue, and returns when all close', async () => {
    const { view, finish } = await workspaceWith([]);
    expect(screen.getByRole('button', { name: /^Cargar los zips de chats exportados / })).toBeTruthy();
    expect(view.container.querySelector('.layout')).toBeNull();

    pick(
      pickerOf(view.container),
      ['uno.zip', 'dos.zip', 'tres.zip'].map((name) => new File(['PK'], name)),
    );
    await waitFor(() => expect(document.querySelector('.load-name')?.textContent).toBe('uno.zip'));
    expect(document.querySelector('.dropzone .load-label')?.textContent).toBe('Leyendo el zip… · 2 en cola');
    expect(pickerOf(view.container).value).toBe('');

    await act(() => finish('uno.zip', 'Uno', ['Ana: hola']));
    await waitFor(() => expect(rowTitles()).toEqual(['Uno']));
    expect(document.querySelector('.drop-screen')).toBeNull();
    expect(document.querySelector('.sidebar-job .load-name')?.textContent).toBe('dos.zip');
    expect(document.querySelector('.sidebar-job .load-label')?.textContent).toBe('1 en cola');
    expect(document.querySelector('.chat-id h2')?.textContent).toBe('Uno');

    await act(() => finish('dos.zip', 'Dos', ['Ana: hola']));
    await act(() => finish('tres.zip', 'Tres', ['Ana: hola']));
    await waitFor(() => expect(document.querySelector('.sidebar-job')).toBeNull());
    expect(activeTitle()).toBe('Tres');

    for (const title of ['Tres', 'Uno', 'Dos'])
      fireEvent.click(screen.getByRole('button', { name: `Cerrar ${title}` }));
    expect(document.querySelector('.drop-screen')).not.toBeNull();
  });

  it('keeps the chat view of a chat whose record is replaced, and makes a new one for another chat', async () => {
    const { library } = await workspaceWith(['Uno', 'Dos']);
    const column = document.querySelector('.app');
    await act(() => library.setDateOrder(library.activeId!, 'MDY'));
    expect(document.querySelector('.app')).toBe(column);
    fireEvent.click(rowOf('Uno'));
    expect(document.querySelector('.app')).not.toBe(column);
    expect(document.querySelector('.chat-id h2')?.textContent).toBe('Uno');
  });
});

describe('window-wide file drags', () => {
  it('shows the overlay until the pointer has left every element it entered, in the workspace', async () => {
    await workspaceWith(['Uno']);
    const outer = document.querySelector('.sidebar')!;
    const inner = document.querySelector('.chat-item')!;
    const overlay = () => document.querySelector('.drop-overlay');

    fireEvent(outer, dragEvent('dragenter', ['Files']));
    fireEvent(inner, dragEvent('dragenter', ['Files']));
    fireEvent(outer, dragEvent('dragleave', ['Files']));
    expect(overlay()?.textContent).toBe('Soltá los .zip para agregarlos');
    expect(overlay()?.getAttribute('aria-hidden')).toBe('true');
    fireEvent(inner, dragEvent('dragleave', ['Files']));
    expect(overlay()).toBeNull();
    // A stray leave never drives the counter below zero, so the next enter shows the overlay again.
    fireEvent(inner, dragEvent('dragleave', ['Files']));
    fireEvent(inner, dragEvent('dragenter', ['Files']));
    expect(overlay()).not.toBeNull();
  });

  it('turns the drop zone to its "over" form on the drop screen', async () => {
    await workspaceWith([]);
    const zone = screen.getByRole('button', { name: /^Cargar los zips de chats exportados / });
    fireEvent(zone, dragEvent('dragenter', ['Files']));
    expect(zone.classList.contains('over')).toBe(true);
    expect(zone.querySelector('.drop-title')?.textContent).toBe('Soltalos acá');
    expect(document.querySelector('.drop-overlay')).toBeNull();
    fireEvent(zone, dragEvent('dragleave', ['Files']));
    expect(zone.classList.contains('over')).toBe(false);
    expect(zone.querySelector('.drop-title')?.textContent).toBe('Arrastrá los .zip exportados de WhatsApp');
  });

  it('queues dropped files of any kind in their order and ignores dragged text and links', async () => {
    const { library } = await workspaceWith(['Uno']);
    const added = vi.spyOn(library, 'addFiles');
    const target = document.querySelector('.chat-item')!;

    for (const types of [['text/plain'], ['text/uri-list', 'text/html']]) {
      fireEvent(target, dragEvent('dragenter', types));
      expect(document.querySelector('.drop-overlay')).toBeNull();
      const drop = dragEvent('drop', types);
      fireEvent(target, drop);
      expect(drop.defaultPrevented).toBe(true);
    }
    expect(added).not.toHaveBeenCalled();

    const files = [new File(['PK'], 'b.zip'), new File(['x'], 'notas.txt'), new File(['PK'], 'a.zip')];
    fireEvent(target, dragEvent('dragenter', ['Files']));
    const drop = dragEvent('drop', ['Files'], files);
    fireEvent(target, drop);
    expect(drop.defaultPrevented).toBe(true);
    expect(document.querySelector('.drop-overlay')).toBeNull();
    expect(added).toHaveBeenCalledTimes(1);
    expect(added.mock.calls[0][0]).toEqual(files);
  });

  it('follows the host: its enter and leave show and hide the overlay, its drop queues the bridged files', async () => {
    const { library, host } = await workspaceWith(['Uno']);
    const added = vi.spyOn(library, 'addFiles');
    host({ phase: 'enter' });
    expect(document.querySelector('.drop-overlay')).not.toBeNull();
    host({ phase: 'leave' });
    expect(document.querySelector('.drop-overlay')).toBeNull();

    const files: BridgedFile[] = [{ name: 'demo.zip', size: 10, type: 'application/zip', url: '/drop/t1' }];
    host({ phase: 'enter' });
    host({ phase: 'drop', files });
    expect(document.querySelector('.drop-overlay')).toBeNull();
    expect(added).toHaveBeenCalledWith(files);
    host({ phase: 'drop', files: [] });
    expect(added).toHaveBeenCalledTimes(1);
  });
});

describe('pickers and the keyboard', () => {
  it('opens the workspace picker from the add button and queues what is picked, emptying the selection', async () => {
    const { view, library } = await workspaceWith(['Uno']);
    const added = vi.spyOn(library, 'addFiles');
    const input = pickerOf(view.container);
    expect(input.accept).toBe('.zip,application/zip,application/x-zip-compressed');
    expect(input.multiple).toBe(true);
    const opened = vi.spyOn(input, 'click');
    fireEvent.click(screen.getByRole('button', { name: 'Agregar chats' }));
    expect(opened).toHaveBeenCalledTimes(1);

    const files = [new File(['PK'], 'b.zip'), new File(['PK'], 'a.zip')];
    pick(input, files);
    pick(input, []);
    expect(added.mock.calls).toEqual([[files]]);
    expect(input.value).toBe('');
  });

  it('opens the drawer with Ctrl+K or Cmd+K in either case, and a chat row or the toggle closes it', async () => {
    await workspaceWith(['Uno', 'Dos']);
    const sidebar = () => document.querySelector('.sidebar')!;
    const press = (init: KeyboardEventInit) => {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      act(() => void document.body.dispatchEvent(event));
      return event;
    };

    expect(press({ key: 'k' }).defaultPrevented).toBe(false);
    expect(press({ key: 'j', ctrlKey: true }).defaultPrevented).toBe(false);
    expect(sidebar().classList.contains('open')).toBe(false);

    for (const init of [
      { key: 'k', ctrlKey: true },
      { key: 'K', metaKey: true, shiftKey: true },
    ]) {
      expect(press(init).defaultPrevented).toBe(true);
      expect(sidebar().classList.contains('open')).toBe(true);
      fireEvent.click(rowOf('Uno'));
      expect(sidebar().classList.contains('open')).toBe(false);
    }

    const toggle = screen.getByRole('button', { name: 'Mostrar u ocultar la lista de chats' });
    fireEvent.click(toggle);
    expect(sidebar().classList.contains('open')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Mostrar u ocultar la lista de chats' }));
    expect(sidebar().classList.contains('open')).toBe(false);
  });

  it('sets only the drawer state on the drop screen, where there is no field', async () => {
    await workspaceWith([]);
    const event = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(document.body);
  });
});

describe('the chat list', () => {
  it('selects rows by click and Enter; a close button closes its chat without selecting it first', async () => {
    const { library } = await workspaceWith(['Uno', 'Dos', 'Tres']);
    const row = rowOf;
    const selected = vi.spyOn(library, 'setActiveId');

    fireEvent.keyDown(row('Uno'), { key: 'Enter' });
    expect(activeTitle()).toBe('Uno');
    fireEvent.click(row('Dos'));
    expect(activeTitle()).toBe('Dos');
    expect(row('Dos').tabIndex).toBe(0);

    // Enter on the close button is the button's, not the row's.
    fireEvent.keyDown(screen.getByRole('button', { name: 'Cerrar Tres' }), { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar Uno' }));
    expect(rowTitles()).toEqual(['Dos', 'Tres']);
    expect(activeTitle()).toBe('Dos');
    expect(selected).toHaveBeenCalledTimes(2);

    fireEvent.click(row('Dos').querySelector('.chat-item-close')!);
    expect(rowTitles()).toEqual(['Tres']);
    expect(activeTitle()).toBe('Tres');
  });

  it('writes each row and the close button as the list shows them', async () => {
    const fake = fakeLibrary();
    render(<App library={fake.library} />);
    act(() => fake.library.addFiles([zipFile('grande.zip'), zipFile('chico.zip')]));
    const many = Array.from({ length: 12345 }, (_, i) => (i % 2 ? 'Ana: hola' : 'Beto: chau'));
    await act(() => fake.finish('grande.zip', 'Ana y Beto', many));
    await act(() => fake.finish('chico.zip', 'Caro', ['Caro: uno', 'Caro: dos']));
    await waitFor(() => expect(rowTitles()).toEqual(['Ana y Beto', 'Caro']));

    const subs = [...document.querySelectorAll('.chat-item-sub')].map((el) => el.textContent);
    expect(subs).toEqual(['12.345 mensajes · 2 participantes', '2 mensajes · 1 participantes']);
    const close = screen.getByRole('button', { name: 'Cerrar Caro' });
    expect(close.title).toBe('Cerrar chat (libera memoria)');
    expect(close.textContent).toBe('✕');
    const add = screen.getByRole('button', { name: 'Agregar chats' });
    expect([add.title, add.textContent]).toEqual(['Agregar chats (.zip)', '＋']);
    expect(document.querySelector('.sidebar-title')?.textContent).toBe('Chats');
  });

  it("shows a run's failures in the sidebar until its close button, and clears them when the next run starts", async () => {
    const { library, fail, finish } = await workspaceWith(['Uno']);
    act(() => library.addFiles([zipFile('roto.zip'), new File(['x'], 'notas.txt')]));
    await act(() => fail('roto.zip', 'No pude leer el .zip (¿está dañado?): corto'));
    const alert = await screen.findByRole('alert');
    expect(alert.querySelector('span')?.textContent).toBe(
      '⚠️ No pude leer el .zip (¿está dañado?): corto · «notas.txt» no es un .zip',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar aviso' }));
    expect(screen.queryByRole('alert')).toBeNull();

    act(() => library.addFiles([new File(['x'], 'otra.txt')]));
    await screen.findByRole('alert');
    act(() => library.addFiles([zipFile('Dos.zip')]));
    expect(screen.queryByRole('alert')).toBeNull();
    await act(() => finish('Dos.zip', 'Dos', ['Ana: hola']));
  });
});
