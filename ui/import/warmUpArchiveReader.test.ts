import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import { initEngine } from '../engine';
import { warmUpArchiveModule } from '../../scripts/fixtures/warmUpArchive.mjs';
import { readExportArchive } from './archiveReader';
import { warmUpArchive, warmUpArchiveReader } from './warmUpArchiveReader';

beforeAll(() => initEngine());

describe('the archive reader warm-up', () => {
  it('reads an archive the reader takes as an export, made by the fixture writer', async () => {
    // Not `new URL(literal, import.meta.url)`: the test runner rewrites that form to a page address.
    const here = import.meta.url;
    expect(readFileSync(new URL('./warmUpArchive.ts', here), 'utf8')).toBe(warmUpArchiveModule());
    const archive = await readExportArchive(warmUpArchive());
    expect(archive.txtFileName).toBe('Chat de WhatsApp con Ana.txt');
    const chat = archive.chatText.parse();
    expect(chat.parsed.messages.map((m) => m.sender)).toEqual(['Ana López', 'Juan']);
    chat.dispose();
    await expect(warmUpArchiveReader()).resolves.toBeUndefined();
  });
});
