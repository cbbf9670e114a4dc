// Seeded texts for the search differential tests: accents in both forms, Hangul, İ, ß, Greek sigma,
// links with trailing punctuation, and emoji outside the BMP.

export const PIECES = [
  'canción',
  'cancio\u0301n',
  'AÑO',
  'ano',
  'Ça',
  'ß',
  'SS',
  'İstanbul',
  'i\u0307',
  '가',
  '각',
  '\u1100\u1161',
  'ΟΔΟΣ',
  'οδος',
  'Σα',
  '😀',
  '👍🏽',
  '🇦🇷',
  'a',
  'aa',
  'ab',
  'x',
  ' ',
  '  ',
  '\n',
  '\n\n',
  '.',
  ',',
  '(',
  ')',
  'www.ejemplo.com/a_(b))',
  'http://x.y/z?',
  'HTTPS://Ñ.ar/😀!',
  'www..',
  'www.',
  '<http://a>',
  '"www.q"',
  'e\u0301',
  'É',
  '\u212B',
  '\u05E9\u05C1\u05BC',
  'ﬃ',
  'İİ',
  '\u00A0',
  '\u3000',
  'Juan Pérez',
];

export function generateText(random: () => number, maxPieces = 12): string {
  const n = Math.floor(random() * (maxPieces + 1));
  let s = '';
  for (let i = 0; i < n; i++) s += PIECES[Math.floor(random() * PIECES.length)];
  return s;
}

/** A query taken from the text itself (a slice of code points, trimmed and normalised by `normalize`). */
export function queryFrom(random: () => number, text: string, normalize: (s: string) => string): string {
  const chars = Array.from(text);
  const from = Math.floor(random() * chars.length);
  const length = 1 + Math.floor(random() * 6);
  return normalize(
    chars
      .slice(from, from + length)
      .join('')
      .trim(),
  );
}
