import { describe, expect, it } from 'vitest';
import { guessMeSender } from './meSenderGuess';

describe('guessMeSender', () => {
  it.each([
    { title: 'Ana Pérez', senders: ['Ana Pérez', 'Vos'], expected: 'Vos' },
    { title: 'Ana Pérez', senders: ['Juan', 'Ana Pérez'], expected: 'Juan' },
    // U+0065 U+0301 in the file name, U+00E9 in the text.
    { title: 'Ana Pe\u0301rez', senders: ['Ana Pérez', 'Juan'], expected: 'Juan' },
    { title: 'ana pérez ', senders: ['\u200eAna Pérez', 'Juan'], expected: 'Juan' },
    // A group, a chat of one, nobody named like the title, both named like it.
    { title: 'Asado del Sábado', senders: ['Ana', 'Juan', 'Asado del Sábado'], expected: '' },
    { title: 'Ana', senders: ['Ana'], expected: '' },
    { title: 'Familia', senders: ['Ana', 'Juan'], expected: '' },
    { title: 'Ana', senders: ['Ana', 'ana'], expected: '' },
    { title: 'Ana', senders: [], expected: '' },
  ])('$title among $senders gives "$expected"', ({ title, senders, expected }) => {
    expect(guessMeSender(title, senders)).toBe(expected);
  });
});
