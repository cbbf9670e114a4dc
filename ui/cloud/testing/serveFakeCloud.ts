// Runs the fake cloud service as a process, for tests outside node (the real desktop host):
//   npx vite-node cloud/testing/serveFakeCloud.ts      (from ui/)
// Prints one JSON line with its addresses, then takes one JSON command per line on stdin and answers each with a
// JSON line: {"revoke":true}, {"unrevoke":true}, {"reset":true}, {"credential":"…"}, {"requests":true},
// {"chats":true}. Ends when stdin closes.
import { createInterface } from 'node:readline';
import { startFakeCloud } from './fakeCloud';

const fake = await startFakeCloud();
const say = (value: unknown) => process.stdout.write(`${JSON.stringify(value)}\n`);
say({ url: fake.url, storageUrl: fake.storageUrl, providerScriptUrl: fake.providerScriptUrl });

const lines = createInterface({ input: process.stdin });
lines.on('line', (line) => {
  let command: Record<string, unknown>;
  try {
    command = JSON.parse(line) as Record<string, unknown>;
  } catch {
    say({ error: 'not JSON' });
    return;
  }
  if (command.revoke) fake.revoke();
  if (command.unrevoke) fake.unrevoke();
  if (command.reset) fake.reset();
  if (typeof command.credential === 'string') fake.providerCredential = command.credential;
  say({
    ok: true,
    requests: command.requests ? fake.requests : undefined,
    chats: command.chats ? fake.chats() : undefined,
  });
});
lines.on('close', () => void fake.close().then(() => process.exit(0)));
