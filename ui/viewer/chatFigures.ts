// The figures line under a chat's title.
import type { ChatRecord } from '../import/chatLibrary';
import { formatCount } from '../workspace/format';

/** "{messages} mensajes · {participants} participantes", then " · {files} archivos" when there is media. */
export function chatFigures(chat: Pick<ChatRecord, 'parsed' | 'mediaMap'>): string {
  const { messages, senders } = chat.parsed;
  const base = `${formatCount(messages.length)} mensajes · ${senders.length} participantes`;
  return chat.mediaMap.size > 0 ? `${base} · ${formatCount(chat.mediaMap.size)} archivos` : base;
}
