// Results of the all-chats search in the sidebar: people with a chip per chat, then message hits grouped by chat.
import { useMemo } from 'preact/hooks';
import { highlightAllMatches, snippetsAround, type HighlightRun } from '../engine';
import type { Message } from '../engine/types';
import type { ChatRecord } from '../import/chatLibrary';
import { formatCount, formatShortDate } from '../workspace/format';
import type { ViewIntent } from '../workspace/viewIntent';
import { HighlightedText, HighlightRuns } from './HighlightedText';
import { HITS_PER_CHAT, type GlobalSearchResult } from './searchAllChats';

export interface GlobalResultsProps {
  /** The open chats, in the library's order. */
  chats: readonly ChatRecord[];
  normQuery: string;
  results: GlobalSearchResult;
  onIntent: (chatId: string, intent: ViewIntent) => void;
  /** A fresh token for each intent. */
  nextToken: () => number;
}

interface ListedGroup {
  chat: ChatRecord;
  rows: { msg: Message; snippet: HighlightRun[] }[];
  more: number;
}

/** What a hit shows as its snippet: the text, else the attachment's name. */
function snippetSource(msg: Message): string {
  return msg.text !== '' ? msg.text : (msg.attachmentFileName ?? '');
}

/** The listed hits of each chat with their snippets, made in two engine calls for all of them. */
function listGroups(chats: readonly ChatRecord[], results: GlobalSearchResult, normQuery: string): ListedGroup[] {
  const hitsOf = new Map(results.byChat.map((group) => [group.chat, group.positions]));
  const groups: ListedGroup[] = [];
  const listed: Message[] = [];
  for (const chat of chats) {
    const positions = hitsOf.get(chat);
    if (positions === undefined || positions.length === 0) continue;
    const shown = positions.subarray(0, HITS_PER_CHAT);
    const rows = Array.from(shown, (position) => ({ msg: chat.parsed.messages[position], snippet: [] as HighlightRun[] }));
    for (const row of rows) listed.push(row.msg);
    groups.push({ chat, rows, more: positions.length - shown.length });
  }
  const snippets = highlightAllMatches(snippetsAround(listed.map(snippetSource), normQuery), normQuery);
  let k = 0;
  for (const group of groups) for (const row of group.rows) row.snippet = snippets[k++];
  return groups;
}

export function GlobalResults({ chats, normQuery, results, onIntent, nextToken }: GlobalResultsProps) {
  const groups = useMemo(() => listGroups(chats, results, normQuery), [chats, results, normQuery]);
  const { people, totalHits } = results;

  if (people.length === 0 && totalHits === 0) {
    return <div class="global-empty">Sin coincidencias en ningún chat</div>;
  }
  return (
    <>
      {people.length > 0 ? (
        <section class="global-section">
          <h3>Personas</h3>
          {people.map(({ sender, chats: inChats }) => (
            <div key={sender} class="person-row">
              <div class="person-name">
                <HighlightedText text={sender} normQuery={normQuery} />
              </div>
              <div class="person-chats">
                {inChats.map((chat) => (
                  <button
                    key={chat.id}
                    type="button"
                    class="chip"
                    title={`Ver mensajes de ${sender} en ${chat.title}`}
                    onClick={() => onIntent(chat.id, { kind: 'sender', sender, token: nextToken() })}
                  >
                    {chat.title}
                  </button>
                ))}
              </div>
            </div>
          ))}
        </section>
      ) : null}
      {totalHits > 0 ? (
        <section class="global-section">
          <h3>
            Mensajes <span class="global-count">{formatCount(totalHits)}</span>
          </h3>
          {groups.map(({ chat, rows, more }) => (
            <div key={chat.id} class="global-chat-group">
              <h4>{chat.title}</h4>
              {rows.map(({ msg, snippet }) => (
                <button
                  key={msg.id}
                  type="button"
                  class="hit-row"
                  onClick={() => onIntent(chat.id, { kind: 'jump', messageId: msg.id, token: nextToken() })}
                >
                  <div class="hit-meta">
                    <strong>{msg.sender !== '' ? msg.sender : 'sistema'}</strong>
                    <span>{formatShortDate(msg.timestamp)}</span>
                  </div>
                  <div class="hit-snippet">
                    <HighlightRuns runs={snippet} />
                  </div>
                </button>
              ))}
              {more > 0 ? <div class="global-more">+{formatCount(more)} más en este chat</div> : null}
            </div>
          ))}
        </section>
      ) : null}
    </>
  );
}
