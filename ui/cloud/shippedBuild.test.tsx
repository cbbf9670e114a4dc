// @vitest-environment happy-dom
// The shipped configuration (no sign-in client): the root view with its own session holder and cloud side sends no
// request by any interface and inserts no script, however long it runs and whatever the person does.
import { act, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../workspace/App';
import { dragEvent, fakeLibrary, zipFile } from '../workspace/testing/fakeLibrary';
import { CLOUD_CONFIG } from './config';

vi.mock('../engine', () => ({ initEngine: async () => undefined, parseChatText: () => ({}) }));

/** Every request and script the page starts from now on, by whichever interface. */
function watchOutgoing() {
  const seen: string[] = [];
  const record = (what: string) => () => void seen.push(what);
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: unknown) => (record(`fetch ${String(input)}`)(), new Response('{}'))),
  );
  vi.spyOn(XMLHttpRequest.prototype, 'open').mockImplementation(record('xhr'));
  vi.stubGlobal('WebSocket', vi.fn(record('websocket')));
  vi.stubGlobal('EventSource', vi.fn(record('event source')));
  if ('sendBeacon' in navigator) vi.spyOn(navigator, 'sendBeacon').mockImplementation(() => (record('beacon')(), true));
  const createElement = document.createElement.bind(document);
  vi.spyOn(document, 'createElement').mockImplementation((tag: string, options?: ElementCreationOptions) => {
    if (tag.toLowerCase() === 'script') record('script created')();
    return createElement(tag, options);
  });
  const observer = new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) if (node.nodeName === 'SCRIPT') record('script inserted')();
    }
  });
  observer.observe(document, { subtree: true, childList: true });
  return { seen, stop: () => observer.disconnect() };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('the shipped configuration', () => {
  it('has the cloud mode off', () => {
    expect(CLOUD_CONFIG).toMatchObject({ signInClientId: '', cloudEnabled: false });
  });

  it('sends no request and inserts no script while a chat is dropped and the page runs for an hour', async () => {
    const outgoing = watchOutgoing();
    const { library } = fakeLibrary();
    const view = render(<App library={library} subscribeHostFileDrag={() => () => undefined} />);
    expect(view.container.querySelector('.drop-screen')).toBeTruthy();
    expect(view.container.querySelector('.login-card, .account-bar')).toBeNull();

    const drop = dragEvent('drop', ['Files'], [zipFile('uno.zip') as File]);
    act(() => void window.dispatchEvent(drop));
    expect(library.job?.fileName).toBe('uno.zip');
    await act(async () => {
      document.dispatchEvent(new Event('visibilitychange'));
      await vi.advanceTimersByTimeAsync(60 * 60_000);
    });
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    view.unmount();
    outgoing.stop();
    expect(outgoing.seen).toEqual([]);
  });
});
