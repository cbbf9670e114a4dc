// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from 'vitest';
import { initEngine } from '../engine';
import { warmUpView } from './warmUpView';

beforeAll(() => initEngine());

describe('the chat view warm-up', () => {
  it('draws a chat with the chat list in a hidden layer and leaves nothing behind', async () => {
    const done = warmUpView();
    const layer = document.querySelector('.warm-up-layer');
    expect(layer?.getAttribute('aria-hidden')).toBe('true');
    expect(layer?.querySelector('.chat-id h2')?.textContent).toBe('Chat');
    expect(layer?.querySelector('.sidebar')).not.toBeNull();
    await done;
    expect(document.querySelector('.warm-up-layer')).toBeNull();
    expect(document.body.innerHTML).toBe('');
  });
});
