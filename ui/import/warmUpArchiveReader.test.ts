import { deflateRawSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { readExportArchive } from './archiveReader';
import { oneEntryZip, warmUpArchiveReader } from './warmUpArchiveReader';

describe('the archive reader warm-up', () => {
  it('makes an archive the reader takes as an export', async () => {
    const text = '1/3/24, 10:15 - Ana: hola ñandú\n';
    const bytes = new TextEncoder().encode(text);
    const zip = oneEntryZip('Chat de WhatsApp con Ana.txt', deflateRawSync(bytes), bytes.length);
    const archive = await readExportArchive(new File([zip], 'a.zip'));
    expect(archive.txtFileName).toBe('Chat de WhatsApp con Ana.txt');
    expect(archive.chatText).toBe(text);
    await expect(warmUpArchiveReader()).resolves.toBeUndefined();
  });
});
