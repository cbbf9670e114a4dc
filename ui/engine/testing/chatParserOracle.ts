// A literal reading of the chat text parser's rules with the platform's regular expressions, kept only
// as the reference that the engine is tested against. Clarity over speed.
import { plainChat, type PlainMessage } from '../plainChat';
import type { DateOrder, MessageType, ParsedChat } from '../types';

const INVISIBLE_MARKS = /[\u200B\u200E\u200F\u202A-\u202E\u2066-\u2069\uFEFF]/g;
const SPACE_VARIANTS = /[\u00A0\u202F]/g;
const BRACKET_HEADER =
  /^\[(\d{1,4}[./-]\d{1,2}[./-]\d{1,4}),?\s+(\d{1,2}:\d{2}(?::\d{2})?(?:\s?[ap]\.?\s?m\.?)?)\]\s?(.*)$/i;
const DASH_HEADER =
  /^(\d{1,4}[./-]\d{1,2}[./-]\d{1,4}),?\s+(\d{1,2}:\d{2}(?::\d{2})?(?:\s?[ap]\.?\s?m\.?)?)\s+[-–—]\s+(.*)$/i;
const SENDER_SPLIT = /^(.+?): ([\s\S]*)$/;
export const URL_PATTERN = /(?:https?:\/\/|www\.)[^\s<>"]+/i;
const SYSTEM_NOTICE_PATTERNS = [
  /cifrad[oa]s? de extremo a extremo/i,
  /end-to-end encrypted/i,
  /c[oó]digo de seguridad/i,
  /security code/i,
  /cambi[oó] el asunto/i,
  /changed the subject/i,
  /cambi[oó] (el [ií]cono|la imagen) (de este grupo|del grupo)/i,
  /changed (this group's|the group) icon/i,
  /cre(ó|aste) (el|este) grupo/i,
  /created (this )?group/i,
  /añadi(ó|ste) a|te añadió/i,
  /added you|you added/i,
  /sali(ó|ste) del grupo/i,
  /left the group/i,
  /elimin(ó|aste) a .+ del grupo/i,
  /removed .+ from the group/i,
  /mensajes temporales/i,
  /disappearing messages/i,
  /ahora es admin/i,
  /se uni(ó|eron) mediante el enlace/i,
];
const ATTACHMENT_TAG =
  /<\s*(?:adjunto|attached|attachment|anexado|anexo|allegato|anhang|pi[eè]ce jointe)\s*:\s*([^>]+?)\s*>/i;
const ATTACHMENT_SUFFIX = /^(.+?\.\w{1,5})\s*\((?:archivo adjunto|file attached|arquivo anexado)\)\s*$/im;
const EXTENSION_TYPES: [RegExp, MessageType][] = [
  [/\.(jpe?g|png|gif|webp|heic|heif|bmp|tiff?|svg)$/i, 'image'],
  [/\.(opus|mp3|m4a|aac|ogg|oga|wav|amr|flac)$/i, 'audio'],
  [/\.(mp4|mov|m4v|3gp|webm|mkv|avi)$/i, 'video'],
  [/\.(pdf|docx?|xlsx?|pptx?|txt|csv|rtf|vcf|zip|rar|7z|apk|epub)$/i, 'doc'],
];
const NAME_HINT_TYPES: [RegExp, MessageType][] = [
  [/PHOTO|IMAGE|\bIMG\b|STICKER|\bSTK\b|\bGIF\b/i, 'image'],
  [/AUDIO|\bPTT\b|\bAUD\b|VOICE/i, 'audio'],
  [/VIDEO|\bVID\b/i, 'video'],
  [/DOCUMENT|\bDOC\b/i, 'doc'],
];

interface Entry {
  date: string;
  time: string;
  lines: string[];
}

export function containsLink(text: string): boolean {
  return URL_PATTERN.test(text);
}

function normalizeLine(line: string): string {
  return line.replace(INVISIBLE_MARKS, '').replace(SPACE_VARIANTS, ' ');
}

function matchMessageHeader(line: string): RegExpMatchArray | null {
  return line.match(BRACKET_HEADER) ?? line.match(DASH_HEADER);
}

function isSystemNotice(text: string): boolean {
  return SYSTEM_NOTICE_PATTERNS.some((p) => p.test(text));
}

function extractAttachment(text: string): { fileName: string; text: string } | null {
  const tag = text.match(ATTACHMENT_TAG);
  if (tag) return { fileName: tag[1].trim(), text: text.replace(tag[0], '').trim() };
  const suffix = text.match(ATTACHMENT_SUFFIX);
  if (suffix) return { fileName: suffix[1].trim(), text: text.replace(suffix[0], '').trim() };
  return null;
}

function classifyAttachment(fileName: string): MessageType {
  for (const [pattern, type] of EXTENSION_TYPES) if (pattern.test(fileName)) return type;
  for (const [pattern, type] of NAME_HINT_TYPES) if (pattern.test(fileName)) return type;
  return 'doc';
}

function parseClock(time: string): [number, number, number] {
  const m = time
    .replace(/\./g, '')
    .trim()
    .match(/^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([ap])?\s*m?$/i);
  if (!m) return [0, 0, 0];
  let hh = Number(m[1]);
  const half = m[4]?.toLowerCase();
  if (half === 'p' && hh < 12) hh += 12;
  if (half === 'a' && hh === 12) hh = 0;
  return [hh, Number(m[2]), m[3] === undefined ? 0 : Number(m[3])];
}

function splitDate(date: string): number[] {
  return date.split(/[./-]/).map(Number);
}

function parseMessageDate(date: string, time: string, order: DateOrder): Date {
  const [a, b, c] = splitDate(date);
  let year: number, month: number, day: number;
  if (a > 31) [year, month, day] = [a, b, c];
  else if (order === 'MDY') [month, day, year] = [a, b, c];
  else [day, month, year] = [a, b, c];
  if (month > 12 && day <= 12) [day, month] = [month, day];
  if (year < 100) year += 2000;
  const [hh, mm, ss] = parseClock(time);
  return new Date(year, month - 1, day, hh, mm, ss);
}

function detectDateOrder(entries: Entry[]): { order: DateOrder; ambiguous: boolean } {
  if (entries.length === 0) return { order: 'DMY', ambiguous: true };
  let firstOver12 = 0;
  let secondOver12 = 0;
  for (const e of entries) {
    const [a, b] = splitDate(e.date);
    if (a > 31) continue;
    if (a > 12) firstOver12++;
    if (b > 12) secondOver12++;
  }
  if (firstOver12 > 0 || secondOver12 > 0) {
    return { order: firstOver12 >= secondOver12 ? 'DMY' : 'MDY', ambiguous: false };
  }
  const backward = (order: DateOrder) => {
    let steps = 0;
    let previous: number | undefined;
    for (const e of entries) {
      const t = parseMessageDate(e.date, e.time, order).getTime();
      if (previous !== undefined && t < previous) steps++;
      previous = t;
    }
    return steps;
  };
  return { order: backward('MDY') < backward('DMY') ? 'MDY' : 'DMY', ambiguous: true };
}

export function parseChatText(text: string, options: { dateOrder?: DateOrder } = {}): ParsedChat {
  const entries: Entry[] = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = normalizeLine(raw);
    const header = matchMessageHeader(line);
    if (header) entries.push({ date: header[1], time: header[2], lines: [header[3]] });
    else if (entries.length > 0) entries[entries.length - 1].lines.push(line);
  }
  const detected = detectDateOrder(entries);
  const order = options.dateOrder ?? detected.order;
  const senders: string[] = [];
  const messages: PlainMessage[] = entries.map((e, id) => {
    const timestamp = parseMessageDate(e.date, e.time, order);
    const entryText = e.lines.join('\n').replace(/\s+$/, '');
    const split = entryText.match(SENDER_SPLIT);
    if (!split) return { id, timestamp, sender: '', type: 'system', text: entryText };
    const body = split[2];
    if (isSystemNotice(body)) return { id, timestamp, sender: '', type: 'system', text: body };
    const sender = split[1].trim();
    if (sender !== '' && !senders.includes(sender)) senders.push(sender);
    const attachment = extractAttachment(body);
    if (attachment) {
      return {
        id,
        timestamp,
        sender,
        type: classifyAttachment(attachment.fileName),
        text: attachment.text,
        attachmentFileName: attachment.fileName,
      };
    }
    return { id, timestamp, sender, type: containsLink(body) ? 'link' : 'text', text: body };
  });
  return plainChat(messages, { senders, dateOrder: detected.order, ambiguous: detected.ambiguous });
}
