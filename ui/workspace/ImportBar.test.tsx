// @vitest-environment happy-dom
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { fakeLibrary, zipFile } from './testing/fakeLibrary';

vi.mock('../engine', () => ({ initEngine: async () => undefined }));
vi.mock('../viewer/ChatView', () => ({ ChatView: ({ chat }: { chat: { title: string } }) => <h2>{chat.title}</h2> }));

const noHostDrags = () => () => undefined;

describe('cancelling an import', () => {
  it('stops the archive being read from the drop screen and from the sidebar, and the queue goes on', async () => {
    const fake = fakeLibrary();
    render(<App library={fake.library} subscribeHostFileDrag={noHostDrags} />);
    fake.library.addFiles([zipFile('grande.zip'), zipFile('chico.zip')]);
    await screen.findByText('grande.zip');
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar importación' }));
    await screen.findByText('chico.zip');
    await fake.finish('chico.zip', 'Chico', ['Ana: hola']);
    await screen.findByRole('heading', { name: 'Chico' });
    expect(screen.queryByRole('button', { name: 'Cancelar importación' })).toBeNull();

    fake.library.addFiles([zipFile('otro.zip')]);
    fireEvent.click(await screen.findByRole('button', { name: 'Cancelar importación' }));
    await waitFor(() => expect(fake.library.job).toBeNull());
    expect(fake.library.chats.map((chat) => chat.title)).toEqual(['Chico']);
    expect(fake.library.error).toBeNull();
  });
});
