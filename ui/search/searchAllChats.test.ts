// The search across all open chats: people grouped by exact name, hits in chat then message order.
import { beforeAll, describe, expect, it } from 'vitest';
import { initEngine, normalizeQuery } from '../engine';
import { searchAllChats } from './searchAllChats';
import { chatRecord } from './testing/chatRecords';

beforeAll(() => initEngine());

describe('searchAllChats', () => {
  it('groups people by the name exactly as written, chats in library order', () => {
    const a = chatRecord('Familia', [
      ['Juan Pérez', 'hola'],
      ['Ana María', 'chau'],
    ]);
    const b = chatRecord('Fútbol', [
      ['juan perez', 'gol'],
      ['Juan Pérez', 'dale'],
    ]);
    for (const typed of ['JUAN', 'juan', 'Juán']) {
      const { people } = searchAllChats([a, b], normalizeQuery(typed));
      expect(people.map((p) => [p.sender, p.chats.map((c) => c.title)])).toEqual([
        ['Juan Pérez', ['Familia', 'Fútbol']],
        ['juan perez', ['Fútbol']],
      ]);
    }
    expect(searchAllChats([a, b], normalizeQuery('ana maria')).people.map((p) => p.sender)).toEqual(['Ana María']);
  });

  it('finds messages by text, sender and attachment name, system notices included, in chat then message order', () => {
    const a = chatRecord('A', [
      ['', 'Se creó el grupo'],
      ['Beto', 'el grupo de los martes'],
      ['Ana', 'nada'],
    ]);
    const b = chatRecord('B', [
      ['Grupo Scout', 'hola'],
      ['Ana', '', 'grupo.pdf'],
    ]);
    const result = searchAllChats([a, b], 'grupo');
    expect(result.totalHits).toBe(4);
    expect(result.hits.map((h) => [h.chat.title, h.msg.id])).toEqual([
      ['A', 0],
      ['A', 1],
      ['B', 0],
      ['B', 1],
    ]);
    expect(result.byChat.map((g) => [g.chat.title, g.count, Array.from(g.listed)])).toEqual([
      ['A', 2, [0, 1]],
      ['B', 2, [0, 1]],
    ]);
  });

  it('searches nothing for the empty query, and refuses to search a chat that has been closed', () => {
    const a = chatRecord('A', [['Ana', 'hola']]);
    expect(searchAllChats([a], '')).toMatchObject({ people: [], hits: [], totalHits: 0 });
    a.handle.dispose();
    expect(() => searchAllChats([a], 'hola')).toThrow();
  });
});
