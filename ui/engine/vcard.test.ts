// Contact cards through the engine: the objects the page gets, with absent fields left out.
import { beforeAll, describe, expect, it } from 'vitest';

import { initEngine } from './module';
import { initialsOf, initialsOfAll, parseVCards } from './vcard';

beforeAll(() => initEngine());

describe('parseVCards', () => {
  it('reads a 2.1 card with quoted-printable names and labelled phones', () => {
    const contacts = parseVCards(
      'BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=50=C3=A9rez;Jos=C3=A9;;;\r\n' +
        'FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4A=6F=73=C3=A9=20=50=C3=A9=\r\nrez\r\n' +
        'TEL;CELL:+54 9 11 1234-5678\r\nTEL;PREF:011 4444-5555\r\nEND:VCARD\r\n',
    );
    expect(contacts).toEqual([
      {
        name: 'José Pérez',
        phones: [{ label: 'celular', value: '+54 9 11 1234-5678' }, { value: '011 4444-5555' }],
        emails: [],
      },
    ]);
    expect(contacts[0]).not.toHaveProperty('org');
    expect(contacts[0]).not.toHaveProperty('photoDataUri');
    expect(contacts[0].phones[1]).not.toHaveProperty('label');
  });

  it('keeps texts outside the BMP and escapes intact through the boundary', () => {
    const [c] = parseVCards(
      'BEGIN:VCARD\nFN:Ana 😀 "la\\nJefa"\nORG:A\\;B;C\nPHOTO;ENCODING=b;TYPE=PNG:iVBO\n RwAA\nEND:VCARD',
    );
    expect(c).toEqual({
      name: 'Ana 😀 "la\nJefa"',
      org: 'A;B · C',
      phones: [],
      emails: [],
      photoDataUri: 'data:image/png;base64,iVBORwAA',
    });
  });

  it('gives nothing for a text without a complete card', () => {
    expect(parseVCards('BEGIN:VCARD\nFN:Sin fin\n')).toEqual([]);
    expect(parseVCards('')).toEqual([]);
  });
});

describe('initialsOf', () => {
  it('takes the first characters of two words, upper-cased in full', () => {
    expect(initialsOf('Ana María Pérez')).toBe('AM');
    expect(initialsOfAll(['ßandra x', '', '+54 9 11', '😀 émile'])).toEqual(['SSX', '', '+9', '😀É']);
  });
});
