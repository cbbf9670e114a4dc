// Seeded generator of adversarial chat texts: both header layouts, odd spacing and marks, every
// attachment form, notices, line terminators of all kinds and header-like lines inside messages.

type Random = () => number;
const pick = <T>(r: Random, items: readonly T[]): T => items[Math.floor(r() * items.length)];
const chance = (r: Random, p: number) => r() < p;
const int = (r: Random, lo: number, hi: number) => lo + Math.floor(r() * (hi - lo + 1));

const SPACES = [' ', ' ', ' ', '\u00A0', '\u202F', '\t', '\u2009', '\u3000'];
const MARKS = ['\u200B', '\u200E', '\u200F', '\u202A', '\u202C', '\u2066', '\u2069', '\uFEFF'];
const NAMES = [
  'Juan',
  'Ana',
  'María José',
  'Dr',
  'Lu 🌻',
  'Ñandú',
  'Ω',
  ' Pedro ',
  'Grupo',
  'x: y',
  '+54 9 11 5555-0000',
];
const WORDS = [
  'hola',
  'che',
  'mirá',
  'acá',
  'ÁRBOL',
  'qué',
  'sí',
  '😀',
  '한국',
  'İstanbul',
  'ß',
  'e\u0301',
  'fin.',
  '12:30',
  'a:b',
  ':',
];
const NOTICES = [
  'Los mensajes y las llamadas están cifrados de extremo a extremo.',
  'Messages are end-to-end encrypted',
  'Tu código de seguridad con Ana cambió',
  'CÓDIGO DE SEGURIDAD',
  'Juan cambió el asunto de "A" a "B"',
  'changed the subject to x',
  'cambió el ícono de este grupo',
  'CAMBIO LA IMAGEN DEL GRUPO',
  "changed this group's icon",
  'creó el grupo "Viaje"',
  'created group',
  'Ana añadió a Juan',
  'te añadió',
  'you added Ana',
  'salió del grupo',
  'left the group',
  'eliminó a Juan del grupo',
  'eliminó a del grupo',
  'removed Ana from the group',
  'activó los mensajes temporales',
  'disappearing messages',
  'ahora es admin',
  'se unió mediante el enlace de invitación',
];
const ATTACH_WORDS = [
  'adjunto',
  'attached',
  'Attachment',
  'anexado',
  'ANEXO',
  'allegato',
  'Anhang',
  'pièce jointe',
  'PIECE JOINTE',
  'adjuntado',
];
const FILE_NAMES = [
  '00000012-PHOTO-2020-03-12-10-15-30.jpg',
  'IMG-20200312-WA0001.jpeg',
  'PTT-20200312-WA0001.opus',
  'VID-20200312-WA0001.mp4',
  '00000013-GIF-x.mp4',
  '00000030-STICKER-x.was',
  'Informe final.pdf',
  'IMG_1234.xyz',
  'archivo',
  'contacto.vcf',
  'a.b.c.toolong',
  'Mirá: foto.png',
  'AUD-1.bin',
  'DOC x',
  'x.TIFF',
];
const LINKS = [
  'http://ejemplo.com',
  'https://x.org/a?b=1',
  'www.ejemplo.com.ar',
  'WWW.X',
  'https://',
  'http://<x>',
  'ftp://x',
];

function spaces(r: Random, min = 1): string {
  let s = '';
  const n = int(r, min, min + 2);
  for (let i = 0; i < n; i++) s += chance(r, 0.7) ? ' ' : pick(r, SPACES);
  return s;
}

function sprinkle(r: Random, s: string): string {
  if (!chance(r, 0.15)) return s;
  const chars = Array.from(s); // never split a surrogate pair
  chars.splice(int(r, 0, chars.length), 0, pick(r, MARKS));
  return chars.join('');
}

function date(r: Random): string {
  const special = [
    '29/03/20',
    '25/10/20',
    '19/10/08',
    '15/3/09',
    '3/29/20',
    '2020-03-29',
    '31/04/20',
    '00/00/00',
    '12/13/20',
    '13/12/20',
  ];
  if (chance(r, 0.2)) return pick(r, special);
  const sep = () => pick(r, ['/', '/', '.', '-']);
  const n = (max: number, digits: number) => String(int(r, 0, max)).padStart(chance(r, 0.5) ? digits : 1, '0');
  if (chance(r, 0.15)) return `${int(r, 1990, 2030)}${sep()}${n(13, 2)}${sep()}${n(32, 2)}`;
  return `${n(chance(r, 0.8) ? 12 : 40, 2)}${sep()}${n(chance(r, 0.8) ? 12 : 40, 2)}${sep()}${chance(r, 0.7) ? n(30, 2) : String(int(r, 1995, 2030))}`;
}

function time(r: Random): string {
  let t = `${int(r, 0, chance(r, 0.9) ? 23 : 30)}:${String(int(r, 0, chance(r, 0.95) ? 59 : 99)).padStart(2, '0')}`;
  if (chance(r, 0.4)) t += `:${String(int(r, 0, 59)).padStart(2, '0')}`;
  if (chance(r, 0.35)) {
    const half = pick(r, ['a', 'p', 'A', 'P']);
    const sp = () => (chance(r, 0.5) ? pick(r, [' ', '\u202F', '\u00A0']) : '');
    t +=
      sp() +
      half +
      (chance(r, 0.5) ? '.' : '') +
      sp() +
      (chance(r, 0.9) ? pick(r, ['m', 'M']) : '') +
      (chance(r, 0.5) ? '.' : '');
  }
  return t;
}

function header(r: Random): string {
  const comma = chance(r, 0.8) ? ',' : '';
  if (chance(r, 0.5))
    return `[${date(r)}${comma}${spaces(r)}${time(r)}]${chance(r, 0.8) ? ' ' : chance(r, 0.5) ? '' : '  '}`;
  return `${date(r)}${comma}${spaces(r)}${time(r)}${spaces(r)}${pick(r, ['-', '-', '–', '—'])}${chance(r, 0.95) ? spaces(r) : ''}`;
}

function phrase(r: Random): string {
  const n = int(r, 1, 6);
  const parts: string[] = [];
  for (let i = 0; i < n; i++)
    parts.push(chance(r, 0.1) ? pick(r, LINKS) + pick(r, ['', '.', ')', ',']) : pick(r, WORDS));
  return sprinkle(r, parts.join(chance(r, 0.9) ? ' ' : pick(r, SPACES)));
}

function body(r: Random): string {
  const kind = r();
  if (kind < 0.1) return pick(r, NOTICES);
  if (kind < 0.2) {
    const tag = `<${chance(r, 0.2) ? ' ' : ''}${pick(r, ATTACH_WORDS)}${chance(r, 0.2) ? ' ' : ''}:${spaces(r, 0)}${pick(r, FILE_NAMES)}${chance(r, 0.2) ? ' ' : ''}>`;
    return chance(r, 0.5) ? tag : `${phrase(r)} ${tag}${chance(r, 0.3) ? ' ' + phrase(r) : ''}`;
  }
  if (kind < 0.3) {
    const suffix = `${pick(r, FILE_NAMES)}${spaces(r, 0)}(${pick(r, ['archivo adjunto', 'file attached', 'arquivo anexado', 'ARCHIVO ADJUNTO', 'adjunto'])})${chance(r, 0.3) ? spaces(r) : ''}`;
    const before = chance(r, 0.3) ? phrase(r) + '\n' : '';
    const after = chance(r, 0.4) ? pick(r, ['\n', '\n\n\n', ' \n ']) + phrase(r) : '';
    return before + suffix + after;
  }
  return phrase(r);
}

function messageLine(r: Random): string {
  const kind = r();
  if (kind < 0.1) return header(r) + body(r); // no sender: a system line
  const name = chance(r, 0.05) ? pick(r, NOTICES) : pick(r, NAMES);
  const sep = chance(r, 0.92) ? ': ' : pick(r, [':', ':  ', ' : ', ': \u00A0']);
  return header(r) + sprinkle(r, name) + sep + body(r);
}

function continuation(r: Random): string {
  const kind = r();
  if (kind < 0.1) return '';
  if (kind < 0.15) return header(r) + 'Falso: encabezado'; // header-like line inside a message
  if (kind < 0.2) return `${phrase(r)}\r${phrase(r)}`; // lone CR
  if (kind < 0.25) return `${phrase(r)}\u2028${phrase(r)}`;
  if (kind < 0.3) return pick(r, FILE_NAMES) + ' (archivo adjunto)';
  if (kind < 0.33) return '   ';
  return phrase(r);
}

/** One chat text of a few dozen entries. */
export function generateChatText(r: Random): string {
  const lines: string[] = [];
  if (chance(r, 0.3)) lines.push(chance(r, 0.5) ? '\uFEFFTexto antes' : phrase(r));
  const entries = int(r, 0, 40);
  for (let i = 0; i < entries; i++) {
    lines.push(messageLine(r));
    while (chance(r, 0.25)) lines.push(continuation(r));
  }
  let text = '';
  for (const line of lines) text += line + (chance(r, 0.8) ? '\n' : chance(r, 0.5) ? '\r\n' : '\r');
  return chance(r, 0.2) ? text.replace(/\n$/, '') : text;
}
