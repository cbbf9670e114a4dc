// @vitest-environment happy-dom
// Routing of intents from the all-chats search: the sidebar and the chat view are stand-ins that expose
// what the frame hands them.
import { act, render, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { App } from './App';
import type { ChatViewProps } from '../viewer/ChatView';
import type { SidebarProps } from './Sidebar';
import { fakeLibrary, zipFile } from './testing/fakeLibrary';

vi.mock('../engine', () => ({ initEngine: async () => undefined, parseChatText: () => ({}) }));

let sidebar: SidebarProps;
const columns: { chatId: string; intent: ChatViewProps['intent']; mount: number }[] = [];
let mounts = 0;

vi.mock('./Sidebar', () => ({
  Sidebar: (props: SidebarProps) => {
    sidebar = props;
    return null;
  },
}));
vi.mock('../viewer/ChatView', async () => {
  const { useState } = await import('preact/hooks');
  return {
    ChatView: (props: ChatViewProps) => {
      const [mount] = useState(() => ++mounts);
      columns.push({ chatId: props.chat.id, intent: props.intent, mount });
      return null;
    },
  };
});

const shown = () => columns[columns.length - 1];

describe('routing of intents', () => {
  it("puts the intent's chat on screen with the intent; a row choice drops it; a new token replaces it", async () => {
    const fake = fakeLibrary();
    render(<App library={fake.library} />);
    act(() => fake.library.addFiles([zipFile('a.zip'), zipFile('b.zip')]));
    await act(() => fake.finish('a.zip', 'A', ['Ana: hola']));
    await act(() => fake.finish('b.zip', 'B', ['Beto: hola']));
    await waitFor(() => expect(sidebar.chats).toHaveLength(2));
    const [a, b] = sidebar.chats.map((chat) => chat.id);
    expect(shown()).toMatchObject({ chatId: b, intent: null });

    const jump = { kind: 'jump', messageId: 0, token: 1 } as const;
    act(() => sidebar.onIntent(a, jump));
    expect(shown()).toMatchObject({ chatId: a, intent: jump });
    const mountOfA = shown().mount;

    // The same hit again comes with a fresh token and reaches the same view.
    const again = { ...jump, token: 2 };
    act(() => sidebar.onIntent(a, again));
    expect(shown()).toMatchObject({ chatId: a, intent: again, mount: mountOfA });

    // Another chat's view never sees it; choosing a row drops it for good.
    act(() => sidebar.onSelect(b));
    expect(shown()).toMatchObject({ chatId: b, intent: null });
    act(() => sidebar.onSelect(a));
    expect(shown()).toMatchObject({ chatId: a, intent: null });
    expect(shown().mount).not.toBe(mountOfA);

    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true })));
    expect(sidebar.open).toBe(true);
    const person = { kind: 'sender', sender: 'Beto', token: 3 } as const;
    act(() => sidebar.onIntent(b, person));
    expect(shown()).toMatchObject({ chatId: b, intent: person });
    expect(sidebar.open).toBe(false);
  });
});
