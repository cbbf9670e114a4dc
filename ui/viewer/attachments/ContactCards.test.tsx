// @vitest-environment happy-dom
// Contact cards: reading, the cards and their links, the fallback, results that arrive too late, the bounds and
// the cache.
import { act, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine';
import type { MediaRef } from '../../import/archiveReader';
import { ContactCards, mailtoHref, telHref } from './ContactCards';
import { MAX_VCARD_BYTES } from './contactCardsRead';
import { readMediaText } from './readMediaText';

vi.mock('./readMediaText', () => ({ readMediaText: vi.fn() }));
const read = vi.mocked(readMediaText);

beforeAll(() => initEngine());
afterEach(() => read.mockReset());

const CARD =
  'BEGIN:VCARD\nVERSION:3.0\nFN:José Pérez\nORG:Club\nTEL;TYPE=CELL:+54 (11) 4444-5555\nEMAIL:jose@example.com\nEND:VCARD\n';

/** A vCard attachment of its own: the cards are read once per attachment. */
const media = (name = 'x.vcf') =>
  ({ name, type: 'text/vcard', url: undefined, open: async () => 'blob:x' }) as MediaRef;

function deferred() {
  let resolve!: (text: string) => void;
  const promise = new Promise<string>((r) => (resolve = r));
  return { promise, resolve };
}

describe('ContactCards', () => {
  it('shows the loading card, then the cards with tel:, mailto: and save links', async () => {
    read.mockResolvedValue(CARD);
    render(<ContactCards media={media()} url="blob:v" fileName="José.vcf" normQuery="jose" />);
    expect(screen.getByText('Leyendo contacto…').className).toBe('contact-card contact-loading');
    await screen.findByText('Club');
    expect(document.querySelector('.contact-name mark')?.textContent).toBe('José');
    expect(document.querySelector('.contact-initials')?.textContent).toBe('JP');
    const lines = [...document.querySelectorAll<HTMLAnchorElement>('.contact-line')];
    expect(lines.map((a) => [a.getAttribute('href'), a.textContent])).toEqual([
      ['tel:+541144445555', '+54 (11) 4444-5555 · celular'],
      ['mailto:jose@example.com', 'jose@example.com'],
    ]);
    expect(lines[0].querySelector('em')?.textContent).toBe(' · celular');
    const save = screen.getByText('Guardar contacto (.vcf)') as HTMLAnchorElement;
    expect([save.className, save.getAttribute('href'), save.getAttribute('download')]).toEqual([
      'contact-save',
      'blob:v',
      'José.vcf',
    ]);
  });

  it('falls back to the document link when no card comes out or the file cannot be read', async () => {
    read.mockResolvedValueOnce('no es un vcard');
    const view = render(<ContactCards media={media()} url="blob:a" fileName="vacio.VCF" normQuery="" />);
    await waitFor(() => expect(document.querySelector('a.att-doc')?.getAttribute('download')).toBe('vacio.VCF'));
    view.unmount();
    read.mockRejectedValueOnce(new Error('gone'));
    render(<ContactCards media={media()} url="blob:b" fileName="roto.vcf" normQuery="" />);
    await waitFor(() => expect(document.querySelector('a.att-doc')?.getAttribute('href')).toBe('blob:b'));
  });

  it('drops a result that arrives after the url changed or the view went', async () => {
    const first = deferred();
    const second = deferred();
    read.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const view = render(<ContactCards media={media()} url="blob:1" fileName="a.vcf" normQuery="" />);
    view.rerender(<ContactCards media={media()} url="blob:2" fileName="b.vcf" normQuery="" />);
    await act(async () => first.resolve(CARD));
    await act(() => initEngine());
    expect(screen.getByText('Leyendo contacto…')).toBeTruthy();
    second.resolve(CARD.replace('José Pérez', 'Ana Gómez'));
    await waitFor(() => expect(document.querySelector('.contact-name')?.textContent).toBe('Ana Gómez'));
    expect(document.querySelectorAll('.contact-card')).toHaveLength(1);

    const late = deferred();
    read.mockReturnValueOnce(late.promise);
    view.rerender(<ContactCards media={media()} url="blob:3" fileName="c.vcf" normQuery="" />);
    view.unmount();
    await act(async () => late.resolve(CARD));
    expect(document.body.textContent).toBe('');
  });
});

describe('ContactCards bounds and cache', () => {
  it('shows the first 200 cards, counts the rest, and reads a file once however often its row comes back', async () => {
    const cards = Array.from({ length: 250 }, (_, i) => `BEGIN:VCARD\nFN:Contacto ${i}\nEND:VCARD\n`).join('');
    read.mockResolvedValue(cards);
    const vcf = media('muchos.vcf');
    const view = render(<ContactCards media={vcf} url="blob:m" fileName="muchos.vcf" normQuery="" />);
    await screen.findByText('y 50 contactos más');
    const names = [...document.querySelectorAll('.contact-card .contact-name')].map((n) => n.textContent);
    expect([names.length, names.at(-1)]).toEqual([200, 'Contacto 199']);
    expect(screen.getByText('Guardar contacto (.vcf)').getAttribute('href')).toBe('blob:m');
    view.unmount();
    render(<ContactCards media={vcf} url="blob:m" fileName="muchos.vcf" normQuery="" />);
    await screen.findByText('y 50 contactos más');
    expect(read.mock.calls).toEqual([['blob:m', MAX_VCARD_BYTES]]);
  });

  it('shows an e-mail that is not a plain address as text, with no link', async () => {
    read.mockResolvedValue(
      'BEGIN:VCARD\nFN:Amigo\nEMAIL:amigo@ejemplo.com?bcc=otro@ejemplo.net&attach=/etc/passwd&body=hola\nEND:VCARD\n',
    );
    render(<ContactCards media={media()} url="blob:e" fileName="amigo.vcf" normQuery="" />);
    const line = await screen.findByText('amigo@ejemplo.com?bcc=otro@ejemplo.net&attach=/etc/passwd&body=hola');
    expect(line.tagName).toBe('SPAN');
    expect(document.querySelector('a[href^="mailto:"]')).toBeNull();
  });
});

describe('mailtoHref', () => {
  it.each([
    ['jose@example.com', 'mailto:jose@example.com'],
    ['ana.pérez+chat@ejemplo.com.ar', 'mailto:ana.p%C3%A9rez%2Bchat@ejemplo.com.ar'],
    ['amigo@ejemplo.com?bcc=otro@ejemplo.net&attach=/etc/passwd&body=hola', null],
    ['amigo@ejemplo.com#x', null],
    ['a@b.c,c@d.e', null],
    ['a@b.c; c@d.e', null],
    ['amigo@ejemplo.com%3Fbody=x', null],
    ['sin-arroba', null],
    ['@ejemplo.com', null],
    ['a@b@c', null],
    ['a b@c.d', null],
    ['a@b.c\n', null],
    ['javascript:alert(1)//@x.y', null],
  ])('%j → %j', (email, expected) => {
    expect(mailtoHref(email)).toBe(expected);
  });
});

describe('telHref', () => {
  it('keeps only digits and plus signs', () => {
    expect(telHref('+54 9 (11) 1234-5678 ext.')).toBe('tel:+5491112345678');
  });
});
