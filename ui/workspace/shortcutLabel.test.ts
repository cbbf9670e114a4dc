import { describe, expect, it } from 'vitest';
import { shortcutLabel } from './shortcutLabel';

describe('shortcutLabel', () => {
  it.each([
    ['Linux x86_64', 'Ctrl+F'],
    ['Win32', 'Ctrl+F'],
    ['', 'Ctrl+F'],
    ['MacIntel', '⌘F'],
    ['iPad', '⌘F'],
  ])('on %j reads %s', (platform, expected) => {
    expect(shortcutLabel('F', platform)).toBe(expected);
  });
});
