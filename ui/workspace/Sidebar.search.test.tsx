// @vitest-environment happy-dom
// The sidebar's all-chats search: the field, the 200 ms settling, Escape and clear, and results that follow the chats.
import { act, fireEvent, render, screen } from '@testing-library/preact';
import { createRef } from 'preact';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initEngine } from '../engine';
import type { ChatRecord } from '../import/chatLibrary';
import { chatRecord } from '../search/testing/chatRecords';
import { shortcutLabel } from './shortcutLabel';
import { Sidebar, type SidebarProps } from './Sidebar';

beforeAll(() => initEngine());
beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function sidebar(chats: readonly ChatRecord[], onIntent = vi.fn()) {
  const searchRef = createRef<HTMLInputElement>();
  const props = (list: readonly ChatRecord[]): SidebarProps => ({
    chats: list,
    activeId: null,
    job: null,
    error: null,
    onClearError: () => undefined,
    onSelect: () => undefined,
    onRemove: () => undefined,
    onAdd: () => undefined,
    onIntent,
    searchRef,
    open: false,
    profile: null,
    canLogin: false,
    onLoginClick: () => undefined,
  });
  const view = render(<Sidebar {...props(chats)} />);
  return { field: searchRef, rerender: (list: readonly ChatRecord[]) => view.rerender(<Sidebar {...props(list)} />) };
}

const type = (field: HTMLInputElement, text: string) => {
  field.value = text;
  fireEvent.input(field);
};
const settle = () => act(() => void vi.advanceTimersByTime(200));
const listed = () => ({
  rows: [...document.querySelectorAll('.chat-item-title')].map((el) => el.textContent),
  groups: [...document.querySelectorAll('.global-chat-group > h4')].map((el) => el.textContent),
});

describe('Sidebar all-chats search', () => {
  it('offers a labelled field that the window shortcut can reach', () => {
    const { field } = sidebar([chatRecord('A', [['Ana', 'hola']])]);
    const input = screen.getByRole('textbox', { name: 'Buscar en todos los chats' });
    expect(input).toBe(field.current);
    expect(input.getAttribute('placeholder')).toBe(`Buscar en todos los chats… (${shortcutLabel('K')})`);
    expect(input.closest('.sidebar-search')).not.toBeNull();
  });

  it('searches 200 ms after the last change; spaces alone keep the chat list', async () => {
    const { field } = sidebar([chatRecord('A', [['Ana', 'hola']]), chatRecord('B', [['Beto', 'chau']])]);
    type(field.current!, '   ');
    await settle();
    expect(listed()).toEqual({ rows: ['A', 'B'], groups: [] });
    type(field.current!, 'hol');
    act(() => void vi.advanceTimersByTime(150));
    type(field.current!, 'hola');
    act(() => void vi.advanceTimersByTime(199));
    expect(listed().rows).toEqual(['A', 'B']);
    await settle();
    expect(listed()).toEqual({ rows: [], groups: ['A'] });
  });

  it('empties the field and leaves it on Escape; the results stay until the delay has passed', async () => {
    const { field } = sidebar([chatRecord('A', [['Ana', 'hola']])]);
    const input = field.current!;
    input.focus();
    type(input, 'hola');
    await settle();
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(input.value).toBe('');
    expect(document.activeElement).not.toBe(input);
    expect(listed().groups).toEqual(['A']);
    await settle();
    expect(listed()).toEqual({ rows: ['A'], groups: [] });
  });

  it('shows the clear button only while there is text, and empties the field with it', async () => {
    const { field } = sidebar([chatRecord('A', [['Ana', 'hola']])]);
    expect(screen.queryByRole('button', { name: 'Limpiar búsqueda global' })).toBeNull();
    type(field.current!, 'x');
    fireEvent.click(screen.getByRole('button', { name: 'Limpiar búsqueda global' }));
    expect(field.current!.value).toBe('');
    expect(screen.queryByRole('button', { name: 'Limpiar búsqueda global' })).toBeNull();
  });

  it('follows the open chats while a query stands: an import adds hits, a close removes them', async () => {
    const a = chatRecord('A', [['Ana', 'hola']]);
    const b = chatRecord('B', [['Beto', 'hola']]);
    const onIntent = vi.fn();
    const { field, rerender } = sidebar([a], onIntent);
    type(field.current!, 'hola');
    await settle();
    rerender([a, b]);
    expect(listed().groups).toEqual(['A', 'B']);
    rerender([b]);
    expect(listed().groups).toEqual(['B']);
    fireEvent.click(document.querySelector('.hit-row')!);
    expect(onIntent).toHaveBeenCalledWith(b.id, expect.objectContaining({ kind: 'jump', messageId: 0 }));
    // The typed text survives pressing a result.
    expect(field.current!.value).toBe('hola');
  });
});
