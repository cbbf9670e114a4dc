// Results of the all-chats search in the sidebar: people with a chip per chat, then message hits grouped by chat.
import { useMemo } from 'preact/hooks';
import { highlightAllMatches, snippetsAround, type HighlightRun } from '../engine';
import type { Message } from '../engine/types';
import type { ChatRecord } from '../import/chatLibrary';
import { formatCount, formatShortDate } from '../workspace/format';
import type { ViewIntent } from '../workspace/viewIntent';
import { HighlightedText, HighlightRuns } from './HighlightedText';
import type { GlobalSearchResult } from './searchAllChats';
import { useStagedRows } from './useStagedRows';

/** Hit rows drawn at once, about what the sidebar shows; the others follow on the next frame. */
export const FIRST_SCREEN_ROWS = 12;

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
  messages: Message[];
  /** The position of its first row among all listed rows. */
  from: number;
  more: number;
}

/** What a hit shows as its snippet: the text, else the attachment's name. */
function snippetSource(msg: Message): string {
  return msg.text !== '' ? msg.text : (msg.attachmentFileName ?? '');
}

/** The listed hits of each chat, in the order of the chat list. */
function listGroups(
  chats: readonly ChatRecord[],
  results: GlobalSearchResult,
): { groups: ListedGroup[]; rows: number } {
  const hitsOf = new Map(results.byChat.map((group) => [group.chat, group]));
  const groups: ListedGroup[] = [];
  let rows = 0;
  for (const chat of chats) {
    const hits = hitsOf.get(chat);
    if (hits === undefined || hits.count === 0) continue;
    const messages = Array.from(hits.listed, (position) => chat.parsed.messages[position]);
    groups.push({ chat, messages, from: rows, more: hits.count - messages.length });
    rows += messages.length;
  }
  return { groups, rows };
}

/** Highlighted snippets of the listed rows, made for the rows drawn so far, each stage in two engine calls. */
class Snippets {
  private readonly runs: HighlightRun[][] = [];

  constructor(
    private readonly groups: readonly ListedGroup[],
    private readonly normQuery: string,
  ) {}

  upTo(rows: number): readonly HighlightRun[][] {
    if (this.runs.length >= rows) return this.runs;
    const sources: string[] = [];
    for (const { messages, from } of this.groups) {
      for (let k = Math.max(0, this.runs.length - from); k < messages.length && from + k < rows; k++) {
        sources.push(snippetSource(messages[k]));
      }
    }
    this.runs.push(...highlightAllMatches(snippetsAround(sources, this.normQuery), this.normQuery));
    return this.runs;
  }
}

export function GlobalResults({ chats, normQuery, results, onIntent, nextToken }: GlobalResultsProps) {
  const { groups, rows } = useMemo(() => listGroups(chats, results), [chats, results]);
  const snippets = useMemo(() => new Snippets(groups, normQuery), [groups, normQuery]);
  const drawn = useStagedRows(groups, rows, FIRST_SCREEN_ROWS);
  const snippetRuns = snippets.upTo(drawn);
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
          {groups
            .filter(({ from }) => from < drawn)
            .map(({ chat, messages, from, more }) => (
              <div key={chat.id} class="global-chat-group">
                <h4>{chat.title}</h4>
                {messages.slice(0, drawn - from).map((msg, k) => (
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
                      <HighlightRuns runs={snippetRuns[from + k]} />
                    </div>
                  </button>
                ))}
                {more > 0 && from + messages.length <= drawn ? (
                  <div class="global-more">+{formatCount(more)} más en este chat</div>
                ) : null}
              </div>
            ))}
        </section>
      ) : null}
    </>
  );
}
