// @vitest-environment happy-dom
import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { DateField } from './DateField';

const span = () => ({ first: '2021-06-10', last: '2021-07-05' });

function field(props: Partial<Parameters<typeof DateField>[0]> = {}) {
  const onChange = vi.fn();
  const onEscape = vi.fn();
  render(<DateField label="Ir a la fecha" value="" span={span} onChange={onChange} onEscape={onEscape} {...props} />);
  const input = screen.getByRole('textbox', { name: 'Ir a la fecha' }) as HTMLInputElement;
  const type = (text: string, key = 'Enter') => {
    fireEvent.input(input, { target: { value: text } });
    fireEvent.keyDown(input, { key });
  };
  return { input, type, onChange, onEscape };
}

describe('DateField', () => {
  it('takes typed digits as dd/mm/aaaa, clamps to the chat when asked, and marks what it cannot read', () => {
    const { input, type, onChange } = field({ clampTyped: true });
    type('15062021');
    expect(onChange).toHaveBeenLastCalledWith('2021-06-15');
    expect(input.value).toBe('15/06/2021');
    type('01/01/2030');
    expect(onChange).toHaveBeenLastCalledWith('2021-07-05');
    type('31/02/2021');
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(input.getAttribute('aria-invalid')).toBe('true');
  });

  it('keeps typed days as they are for filters, and empties with an empty field', () => {
    const { type, onChange } = field({ value: '2021-06-12' });
    type('01012030');
    expect(onChange).toHaveBeenLastCalledWith('2030-01-01');
    type('');
    expect(onChange).toHaveBeenLastCalledWith('');
  });

  it('offers a Spanish calendar within the chat, Monday first, whose days choose', () => {
    const { onChange, input } = field();
    fireEvent.click(screen.getByRole('button', { name: 'Elegir en el calendario' }));
    // Opens on the chat's last month: before 10 June and after 5 July nothing can be chosen.
    expect(screen.getByText('julio de 2021')).toBeTruthy();
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual([
      'lu',
      'ma',
      'mi',
      'ju',
      'vi',
      'sá',
      'do',
    ]);
    expect((screen.getByRole('button', { name: '6 de julio de 2021' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Mes siguiente' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Mes anterior' }));
    expect((screen.getByRole('button', { name: '9 de junio de 2021' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '10 de junio de 2021' }));
    expect(onChange).toHaveBeenLastCalledWith('2021-06-10');
    expect(input.value).toBe('10/06/2021');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes the calendar with Escape first, then hands Escape to its owner', () => {
    const { input, onEscape } = field();
    fireEvent.click(screen.getByRole('button', { name: 'Elegir en el calendario' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onEscape).not.toHaveBeenCalled();
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onEscape).toHaveBeenCalledTimes(1);
  });
});
