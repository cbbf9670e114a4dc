// @vitest-environment happy-dom
// The statistics panel on a chat parsed by the engine: its figures, the participants' table, the table
// alternatives and closing.
import { fireEvent, render, screen, within } from '@testing-library/preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../../engine/module';
import { EngineChat } from '../../engine/engineChat';
import { formatDayLabel } from '../../workspace/format';
import { StatsPanel } from './StatsPanel';
import { formatMonth, senderRows } from './statsRows';

beforeAll(() => initEngine());

// Ana 3 (one a photo), ana 1 (another sender: names are exact), Beto 4, and a notice; two busiest days tie at 4.
const TEXT = [
  '04/03/24, 08:00 - Los mensajes y las llamadas están cifrados de extremo a extremo.',
  '04/03/24, 09:00 - Ana: hola',
  '04/03/24, 09:10 - Beto: hola',
  '04/03/24, 21:00 - Beto: chau',
  '06/05/24, 10:00 - Ana: IMG-1.jpg (archivo adjunto)',
  '06/05/24, 10:01 - ana: otra',
  '06/05/24, 10:02 - Beto: sí',
  '06/05/24, 23:00 - Beto: bueno',
  '07/05/24, 12:00 - Ana: fin',
].join('\n');

function chat() {
  return EngineChat.parse(TEXT).parsed;
}

describe('StatsPanel', () => {
  it('shows the figures: messages, participants, files, days, first, last and busiest day (the earliest of a tie)', () => {
    render(<StatsPanel chat={chat()} onClose={() => {}} />);
    const panel = screen.getByRole('complementary', { name: 'Estadísticas del chat' });
    const figure = (label: string) =>
      [...panel.querySelectorAll('dt')].find((term) => term.textContent === label)?.nextElementSibling?.textContent;
    expect(figure('Mensajes')).toBe('9');
    expect(figure('Participantes')).toBe('3');
    expect(figure('Mensajes con adjuntos')).toBe('1');
    expect(figure('Días con mensajes')).toBe('3');
    expect(figure('Primer mensaje')).toBe(formatDayLabel(new Date(2024, 2, 4)));
    expect(figure('Último mensaje')).toBe(formatDayLabel(new Date(2024, 4, 7)));
    expect(figure('Día más activo')).toBe(`${formatDayLabel(new Date(2024, 2, 4))} · 4 mensajes`);
  });

  it('lists participants most first in a real table with their share, notices left out', () => {
    render(<StatsPanel chat={chat()} onClose={() => {}} />);
    const table = screen.getAllByRole('table')[0];
    const rows = within(table)
      .getAllByRole('row')
      .map((row) => [...row.querySelectorAll('th, td')].map((c) => c.textContent));
    expect(rows).toEqual([
      ['Participante', 'Mensajes', '%'],
      ['Beto', '4', '50 %'],
      ['Ana', '3', '38 %'],
      ['ana', '1', '13 %'],
    ]);
  });

  it('shows a chart as its table on "Ver como tabla", months with none included', () => {
    render(<StatsPanel chat={chat()} onClose={() => {}} />);
    const months = screen.getByRole('region', { name: 'Mensajes por mes' });
    const toggle = within(months).getByRole('button', { name: 'Ver como tabla' });
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-pressed')).toBe('true');
    const cells = within(months)
      .getAllByRole('rowheader')
      .map((c) => [c.textContent, c.nextElementSibling?.textContent]);
    expect(cells).toEqual([
      [formatMonth(2024 * 12 + 2), '4'],
      [formatMonth(2024 * 12 + 3), '0'],
      [formatMonth(2024 * 12 + 4), '5'],
    ]);
    expect(formatMonth(2024 * 12 + 2)).toBe('Marzo de 2024');
    const week = within(screen.getByRole('region', { name: 'Actividad por día y hora' })).getByRole('table');
    // 4 March and 6 May 2024 were Mondays: the notice at 08, two at 09, three at 10, one at 21, one at 23.
    const monday = within(week).getByRole('rowheader', { name: 'Lunes' }).parentElement as HTMLElement;
    const counts = within(monday)
      .getAllByRole('cell')
      .map((c) => c.textContent);
    expect(counts.slice(8, 12)).toEqual(['1', '2', '3', '0']);
    expect([counts[21], counts[22], counts[23]]).toEqual(['1', '0', '1']);
  });

  it('closes with its button and with Escape', () => {
    const onClose = vi.fn();
    render(<StatsPanel chat={chat()} onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar Estadísticas del chat' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('orders tied participants as the chat names them', () => {
    expect(senderRows(['B', 'A', 'C'], [2, 2, 5]).map((r) => r.name)).toEqual(['C', 'B', 'A']);
  });
});
