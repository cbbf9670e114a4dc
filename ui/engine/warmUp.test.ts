import { beforeAll, describe, expect, it } from 'vitest';
import { initEngine, parseChatText } from './index';
import { liveEngineHandles } from './testing/liveHandles';
import { warmUpChatText, warmUpEngine } from './warmUp';

beforeAll(() => initEngine());

describe('the engine warm-up', () => {
  it('runs a chat through every kind of message the parser tells apart, and keeps nothing of it', async () => {
    const chat = parseChatText(warmUpChatText(500));
    expect(chat.messages).toHaveLength(500);
    expect(new Set(chat.messages.map((m) => m.type))).toEqual(new Set(['system', 'text', 'link', 'image', 'audio']));
    expect(chat.senders).toHaveLength(4);
    const before = liveEngineHandles();
    await expect(warmUpEngine(500)).resolves.toBeUndefined();
    expect(liveEngineHandles()).toBe(before);
  });
});
