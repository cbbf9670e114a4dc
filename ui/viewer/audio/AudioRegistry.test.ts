// The audio registry: one player per media reference, one playing at a time, release, infinite lengths.
import { describe, expect, it } from 'vitest';
import { AudioRegistry } from './AudioRegistry';
import { fakeAudioFactory, fakeLengths } from './testing/fakeAudio';

describe('AudioRegistry', () => {
  it('makes one player per media reference, on first request', () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create);
    expect(fake.made).toHaveLength(0);
    const a = registry.playerFor('blob:a');
    expect(registry.playerFor('blob:a')).toBe(a);
    expect(registry.playerFor('blob:b')).not.toBe(a);
    expect(fake.made.map((audio) => audio.src)).toEqual(['blob:a', 'blob:b']);
  });

  it('pauses the player that was playing when another claims playback, never the claimant itself', async () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create);
    const [a, b] = [registry.playerFor('blob:a'), registry.playerFor('blob:b')];
    registry.claimPlayback(a);
    await a.play();
    registry.claimPlayback(a);
    expect(a.paused).toBe(false);
    registry.claimPlayback(b);
    await b.play();
    expect([a.paused, b.paused]).toEqual([true, false]);
    expect(registry.currentPlayer).toBe(b);
  });

  it('puts a player back to the start when it ends, with no view watching', () => {
    const fake = fakeAudioFactory();
    new AudioRegistry(fake.create).playerFor('blob:a');
    const audio = fake.made[0];
    audio.currentTime = 4;
    audio.emit('ended', { paused: true });
    expect(audio.currentTime).toBe(0);
  });

  it('releases players: paused, emptied, forgotten; unknown references are skipped', async () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create);
    const a = registry.playerFor('blob:a');
    registry.claimPlayback(a);
    await a.play();
    registry.releasePlayers(['blob:x', 'blob:a']);
    expect(fake.made[0]).toMatchObject({ paused: true, src: null });
    expect(registry.currentPlayer).toBeNull();
    // Reopening the same file makes a new player.
    expect(registry.playerFor('blob:a')).not.toBe(a);
  });

  it('learns an infinite length by seeking far past the end, then seeks back to 0', async () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create);
    registry.playerFor('blob:ptt');
    const audio = fake.made[0];
    audio.emit('loadedmetadata', { duration: Infinity, readyState: 1 });
    const settled = registry.settleDuration(audio);
    expect(registry.settleDuration(audio)).toBe(settled); // a second view shares the wait
    expect(audio.seeks).toEqual([1e10]);
    audio.emit('durationchange', { duration: Infinity });
    audio.emit('durationchange', { duration: 7.5 });
    await expect(settled).resolves.toBe(7.5);
    expect(audio.seeks).toEqual([1e10, 0]);
    // Later duration changes are no longer watched.
    audio.emit('durationchange', { duration: 8 });
    expect(audio.seeks).toEqual([1e10, 0]);
  });

  it('stops waiting for a length when the player is released', () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create);
    registry.playerFor('blob:a');
    const audio = fake.made[0];
    audio.emit('loadedmetadata', { duration: Infinity, readyState: 1 });
    void registry.settleDuration(audio);
    registry.releasePlayers(['blob:a']);
    audio.emit('durationchange', { duration: 3 });
    expect(audio.seeks).toEqual([1e10]);
  });

  it('keeps the length read from a recording and its loading off; other recordings preload their metadata', async () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create, fakeLengths({ 'blob:ptt': 47 }));
    const [ptt, song] = [registry.playerFor('blob:ptt'), registry.playerFor('blob:song')];
    const failing = new AudioRegistry(fakeAudioFactory().create, () => Promise.reject(new Error('no se pudo leer')));
    const unread = failing.playerFor('blob:x');
    expect(await Promise.all([registry.whenStreamLength(ptt), registry.whenStreamLength(song)])).toEqual([
      47,
      undefined,
    ]);
    await failing.whenStreamLength(unread);
    expect([registry.streamLength(ptt), ptt.preload, song.preload, unread.preload]).toEqual([
      47,
      'none',
      'metadata',
      'metadata',
    ]);
  });

  it('leaves a player released before its length was read alone', async () => {
    const fake = fakeAudioFactory();
    const registry = new AudioRegistry(fake.create, fakeLengths());
    const player = registry.playerFor('blob:a');
    registry.releasePlayers(['blob:a']);
    expect(await registry.whenStreamLength(player)).toBeUndefined();
    expect(player.preload).toBe('none');
  });
});
