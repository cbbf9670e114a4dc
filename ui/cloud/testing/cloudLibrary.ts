// A chat library wired to a CloudSync for tests: archives are text files whose lines are messages ("Ana: hola"),
// read at once; the cloud client is whatever the test passes.
import type { Message, ParsedChat } from '../../engine/types';
import { ChatLibrary, type ParsedWithIndex } from '../../import/chatLibrary';
import { plainSearchIndex } from '../../import/testing/plainSearchIndex';
import { CloudSync, type CloudSyncDeps } from '../cloudSync';

function parseLines(text: string): ParsedWithIndex {
  const lines = text === '' ? [] : text.split('\n');
  const messages: Message[] = lines.map((line, id) => {
    const [sender, body] = line.split(': ');
    return { id, timestamp: new Date(2024, 2, 14), sender, type: 'text', text: body ?? '' };
  });
  const parsed: ParsedChat = {
    messages,
    senders: [...new Set(messages.map((message) => message.sender))],
    detectedDateOrder: 'DMY',
    dateOrderAmbiguous: false,
  };
  return { parsed, searchIndex: plainSearchIndex(messages) };
}

/** An archive named `name` holding `lines` as its chat, titled by the name without ".zip". */
export const chatArchive = (name: string, lines: readonly string[] = ['Ana: hola', 'Beto: chau']) =>
  new File([lines.join('\n')], name, { type: 'application/zip' });

export function cloudLibrary(deps: Partial<CloudSyncDeps> = {}) {
  let ids = 0;
  const sync = new CloudSync(deps);
  const library = new ChatLibrary({
    readArchive: async (file) => ({
      chatText: await (file as File).text(),
      txtFileName: `Chat de WhatsApp con ${file.name.replace(/\.zip$/, '')}.txt`,
      mediaMap: new Map(),
    }),
    releaseMedia: () => undefined,
    parser: { ready: async () => undefined, parse: parseLines },
    now: () => 1e9,
    newId: () => `chat-${++ids}`,
    cloud: sync,
  });
  sync.attach(library);
  return { library, sync };
}
