// Measurement page for the search across all chats: loads the chat texts beside it, parses them with their search
// indexes as an import does, then times one query from the settled text to the laid-out results. Never shipped.
import { render } from 'preact';
import { chatTextSource, EngineChat, initEngine, normalizeQuery } from '../../engine';
import type { ChatRecord } from '../../import/chatLibrary';
import { emptyMediaMap } from '../../import/archiveMedia';
import '../../workspace/theme.css';
import { GlobalResults } from '../../search/GlobalResults';
import { searchAllChats } from '../../search/searchAllChats';

interface QueryFigures {
  /** The whole cost: search, render of the results and layout. */
  ms: number;
  searchMs: number;
  /** Snippets and views of the listed rows. */
  renderMs: number;
  totalHits: number;
  people: number;
  /** Hit rows in the document. */
  rows: number;
}

let chats: ChatRecord[] = [];
let tokens = 0;
const list = document.getElementById('list')!;

async function load(count: number): Promise<number> {
  await initEngine();
  for (const chat of chats) chat.handle.dispose();
  chats = [];
  for (let i = 0; i < count; i++) {
    const text = await (await fetch(`./chat-${i}.txt`)).text();
    const handle = EngineChat.parse(text);
    const chat = handle.parsed;
    chats.push({
      id: `chat-${i}`,
      fileName: `chat-${i}.zip`,
      txtFileName: `Chat de WhatsApp con Grupo ${i + 1}.txt`,
      title: `Grupo ${i + 1}`,
      chatText: chatTextSource(text),
      parsed: chat,
      searchIndex: handle.searchIndex,
      handle,
      mediaMap: emptyMediaMap(),
      dateOrder: chat.detectedDateOrder,
      file: new File([], `chat-${i}.zip`),
      cloud: null,
    });
  }
  return chats.reduce((n, chat) => n + chat.parsed.messages.length, 0);
}

/** One query as the sidebar runs it once the typed text has settled. */
function query(typed: string): QueryFigures {
  render(null, list);
  void list.offsetHeight;
  const t0 = performance.now();
  const normQuery = normalizeQuery(typed);
  const results = searchAllChats(chats, normQuery);
  const t1 = performance.now();
  render(
    <GlobalResults
      chats={chats}
      normQuery={normQuery}
      results={results}
      onIntent={() => undefined}
      nextToken={() => ++tokens}
    />,
    list,
  );
  const t2 = performance.now();
  // Reading a size makes the engine lay the new rows out now, inside the measured span.
  void list.offsetHeight;
  const t3 = performance.now();
  return {
    ms: t3 - t0,
    searchMs: t1 - t0,
    renderMs: t2 - t1,
    totalHits: results.totalHits,
    people: results.people.length,
    rows: list.querySelectorAll('.hit-row').length,
  };
}

const bench = { load, query };
declare global {
  interface Window {
    bench: typeof bench;
  }
}
window.bench = bench;
document.body.dataset.ready = 'true';
