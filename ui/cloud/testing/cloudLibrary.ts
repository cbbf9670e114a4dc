// A chat library wired to a CloudSync for tests: archives are text files whose lines are messages ("Ana: hola"),
// read at once; the cloud client is whatever the test passes.
import { ChatLibrary } from '../../import/chatLibrary';
import { textSource } from '../../import/testing/textSource';
import { emptyMediaMap } from '../../import/archiveMedia';
import { CloudSync, type CloudSyncDeps } from '../cloudSync';

/** An archive named `name` holding `lines` as its chat, titled by the name without ".zip". */
export const chatArchive = (name: string, lines: readonly string[] = ['Ana: hola', 'Beto: chau']) =>
  new File([lines.join('\n')], name, { type: 'application/zip' });

export function cloudLibrary(deps: Partial<CloudSyncDeps> = {}) {
  let ids = 0;
  const sync = new CloudSync(deps);
  const library = new ChatLibrary({
    readArchive: async (file) => ({
      chatText: textSource(await (file as File).text()),
      txtFileName: `Chat de WhatsApp con ${file.name.replace(/\.zip$/, '')}.txt`,
      mediaMap: emptyMediaMap(),
    }),
    releaseMedia: () => undefined,
    parser: { ready: async () => undefined },
    now: () => 1e9,
    newId: () => `chat-${++ids}`,
    cloud: sync,
  });
  sync.attach(library);
  return { library, sync };
}
