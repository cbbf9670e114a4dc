// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import { CloudSync } from './cloud/cloudSync';
import { ChatLibrary } from './import/chatLibrary';
import { AudioRegistry } from './viewer/audio/AudioRegistry';
import { App } from './workspace/App';

vi.mock('./engine', () => ({ initEngine: async () => undefined }));

const page = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'index.html'), 'utf8');

/** A root holding what the page holds before its script runs. */
function pageRoot(): HTMLElement {
  const held = /<div id="root">([\s\S]*)<\/div>\s*<\/body>/.exec(page);
  expect(held, 'index.html has no root element').not.toBeNull();
  const root = document.createElement('div');
  root.innerHTML = held![1];
  return root;
}

/** The root view as the page's script makes it, drawn into `root`. */
function drawApp(root: HTMLElement) {
  const audio = new AudioRegistry();
  const cloud = new CloudSync();
  const library = new ChatLibrary({ releasePlayers: (refs) => audio.releasePlayers(refs), cloud });
  act(() => render(<App library={library} audio={audio} cloud={cloud} />, root));
}

/** `root` without the credit, which the page leaves to its script. */
function withoutCredit(root: HTMLElement): HTMLElement {
  const copy = root.cloneNode(true) as HTMLElement;
  copy.querySelector('.credits')?.remove();
  return copy;
}

describe('the page before its script', () => {
  it('holds the drop screen exactly as the root view first draws it, but for the credit', () => {
    const drawn = document.createElement('div');
    drawApp(drawn);
    expect(drawn.querySelector('.credits')).not.toBeNull();
    expect(pageRoot().querySelector('.credits')).toBeNull();
    expect(pageRoot().innerHTML).toBe(withoutCredit(drawn).innerHTML);
  });

  const KEPT = ['.dropzone', '.drop-title', 'input[type=file]'];

  it('is taken over by the root view, which keeps its elements instead of drawing them again', () => {
    const root = pageRoot();
    const kept = KEPT.map((s) => root.querySelector(s));
    drawApp(root);
    const fresh = document.createElement('div');
    drawApp(fresh);
    // Attribute order may change as the view sets them again; isEqualNode ignores it.
    expect(root.isEqualNode(fresh)).toBe(true);
    const after = KEPT.map((s) => root.querySelector(s));
    kept.forEach((element, i) => expect(after[i]).toBe(element));
  });
});
