import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { SENDER_COLOR_COUNT, senderColors } from './format';

const SHEET = readFileSync(new URL('./theme.css', import.meta.url), 'utf8');

/** The colour tokens of the light set (`:root`) and of the dark set (inside the dark media query). */
function tokenSets(): { light: Map<string, string>; dark: Map<string, string> } {
  const darkAt = SHEET.indexOf('@media (prefers-color-scheme: dark)');
  const read = (from: number) => {
    const block = SHEET.slice(SHEET.indexOf(':root {', from), SHEET.indexOf('}', SHEET.indexOf(':root {', from)));
    return new Map([...block.matchAll(/(--[\w-]+):\s*(#[0-9a-f]{6})\s*;/gi)].map((m) => [m[1], m[2].toLowerCase()]));
  };
  return { light: read(0), dark: read(darkAt) };
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const contrast = (a: string, b: string) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

describe('senderColors', () => {
  it('gives every sender of a group of twelve its own colour, whatever the names', () => {
    for (const names of [
      ['Ana', 'Beto', 'Caro', 'Dani', 'Eli', 'Fede', 'Gabi', 'Hugo', 'Inés', 'Juan', 'Kari', 'Lola'],
      // Names that hash to the same slot: each shifts to the next free one.
      Array.from({ length: 12 }, (_, i) => String.fromCharCode(65 + 12 * i)),
    ]) {
      const colorOf = senderColors(names);
      expect(new Set(names.map(colorOf)).size, names.join(',')).toBe(12);
    }
  });

  it('is the same for the same senders, deals the colours again past twelve, and colours unknown names', () => {
    const names = Array.from({ length: 14 }, (_, i) => `Persona ${i}`);
    const colorOf = senderColors(names);
    expect(names.map(colorOf)).toEqual(names.map(senderColors(names)));
    expect(new Set(names.slice(0, 12).map(colorOf)).size).toBe(12);
    expect(colorOf(names[12])).not.toBe(colorOf(names[13]));
    expect(colorOf('Nadie')).toMatch(/^var\(--sender-(\d|1[01])\)$/);
  });

  it("has twelve tokens in each appearance, each at least 4.5:1 on that appearance's bubble", () => {
    const { light, dark } = tokenSets();
    for (const [name, set] of [
      ['light', light],
      ['dark', dark],
    ] as const) {
      const bubble = set.get('--bubble')!;
      const colours = Array.from({ length: SENDER_COLOR_COUNT }, (_, i) => set.get(`--sender-${i}`)!);
      expect(new Set(colours).size, name).toBe(SENDER_COLOR_COUNT);
      for (const colour of colours) expect(contrast(colour, bubble), `${name} ${colour}`).toBeGreaterThanOrEqual(4.5);
    }
  });
});
