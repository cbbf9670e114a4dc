// @vitest-environment happy-dom
// Contact cards: reading, the cards and their links, the fallback, and results that arrive too late.
import { act, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine';
import { ContactCards, telHref } from './ContactCards';
import { readMediaText } from './readMediaText';

vi.mock('./readMediaText', () => ({ readMediaText: vi.fn() }));
const read = vi.mocked(readMediaText);

beforeAll(() => initEngine());
afterEach(() => read.mockReset());

const CARD = 'BEGIN:VCARD\nVERSION:3.0\nFN:José Pérez\nORG:Club\nTEL;TYPE=CELL:+54 (11) 4444-5555\nEMAIL:jose@example.com\nEND:VCARD\n';

function deferred() {
  let resolve!: (text: string) => void;
  const promise = new Promise<string>((r) => (resolve = r));
  return { promise, resolve };
}

describe('ContactCards', () => {
  it('shows the loading card, then the cards with tel:, mailto: and save links', async () => {
    read.mockResolvedValue(CARD);
    render(<ContactCards url="blob:v" fileName="José.vcf" normQuery="jose" />);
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
    const view = render(<ContactCards url="blob:a" fileName="vacio.VCF" normQuery="" />);
    await waitFor(() => expect(document.querySelector('a.att-doc')?.getAttribute('download')).toBe('vacio.VCF'));
    view.unmount();
    read.mockRejectedValueOnce(new Error('gone'));
    render(<ContactCards url="blob:b" fileName="roto.vcf" normQuery="" />);
    await waitFor(() => expect(document.querySelector('a.att-doc')?.getAttribute('href')).toBe('blob:b'));
  });

  it('drops a result that arrives after the url changed or the view went', async () => {
    const first = deferred();
    const second = deferred();
    read.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const view = render(<ContactCards url="blob:1" fileName="a.vcf" normQuery="" />);
    view.rerender(<ContactCards url="blob:2" fileName="b.vcf" normQuery="" />);
    await act(async () => first.resolve(CARD));
    await act(() => initEngine());
    expect(screen.getByText('Leyendo contacto…')).toBeTruthy();
    second.resolve(CARD.replace('José Pérez', 'Ana Gómez'));
    await waitFor(() => expect(document.querySelector('.contact-name')?.textContent).toBe('Ana Gómez'));
    expect(document.querySelectorAll('.contact-card')).toHaveLength(1);

    const late = deferred();
    read.mockReturnValueOnce(late.promise);
    view.rerender(<ContactCards url="blob:3" fileName="c.vcf" normQuery="" />);
    view.unmount();
    await act(async () => late.resolve(CARD));
    expect(document.body.textContent).toBe('');
  });
});

describe('telHref', () => {
  it('keeps only digits and plus signs', () => {
    expect(telHref('+54 9 (11) 1234-5678 ext.')).toBe('tel:+5491112345678');
  });
});
