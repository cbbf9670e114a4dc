// @vitest-environment happy-dom
// The host menu's "Abrir chats…" opens the archives' file dialog on the drop screen and in the workspace, and what
// is picked there is imported.
import { act, fireEvent, render, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { HOST_OPEN_CHATS_EVENT } from '../host/hostBridge';
import { App } from './App';
import { ARCHIVE_ACCEPT } from './FilePicker';
import { fakeLibrary, zipFile } from './testing/fakeLibrary';

vi.mock('../engine', () => ({ initEngine: async () => undefined, parseChatText: () => ({}) }));
vi.mock('../viewer/ChatView', () => ({ ChatView: () => <main class="app" /> }));

describe('"Abrir chats…" from the host menu', () => {
  it("opens the archives' file dialog on either screen, and imports what is picked", async () => {
    const fake = fakeLibrary();
    render(<App library={fake.library} />);
    const opened: HTMLInputElement[] = [];
    const click = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      opened.push(this);
    });
    try {
      act(() => void window.dispatchEvent(new CustomEvent(HOST_OPEN_CHATS_EVENT)));
      expect(opened.map((input) => [input.type, input.accept, input.multiple])).toEqual([
        ['file', ARCHIVE_ACCEPT, true],
      ]);
      Object.defineProperty(opened[0], 'files', { value: [zipFile('Familia.zip')], configurable: true });
      fireEvent.change(opened[0]);
      await act(() => fake.finish('Familia.zip', 'Familia', ['Ana: hola']));
      await waitFor(() => expect(document.querySelector('.chat-item')).not.toBeNull());

      act(() => void window.dispatchEvent(new CustomEvent(HOST_OPEN_CHATS_EVENT)));
      expect(opened).toHaveLength(2);
      expect(opened[1].isConnected).toBe(true);
    } finally {
      click.mockRestore();
    }
  });
});
