// @vitest-environment happy-dom
import { render, screen } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { Credits } from './Credits';
import { DEVELOPER_SITE, developerSite } from './developerSite';
import { LOGO_ON_DARK, LOGO_ON_LIGHT } from './logos';

describe('Credits', () => {
  it('links to the site in a new context without opener or referrer, named after its host', () => {
    const { rerender } = render(<Credits compact={false} />);
    // Named with the words it shows.
    const link = screen.getByRole('link', { name: `desarrollo ${DEVELOPER_SITE.host}` });
    expect(link.className).toBe('credits');
    expect([link.getAttribute('href'), link.getAttribute('target')]).toEqual([DEVELOPER_SITE.url, '_blank']);
    expect(link.getAttribute('rel')?.split(' ').sort()).toEqual(['noopener', 'noreferrer']);
    expect(link.querySelector('.credits-label')?.textContent).toBe('desarrollo');
    expect(link.querySelector('.credits-url')?.textContent).toBe(DEVELOPER_SITE.host);
    const logos = [...link.querySelectorAll('img')].map((img) => [img.className, img.getAttribute('src'), img.alt]);
    expect(logos).toEqual([
      ['credits-logo on-light', LOGO_ON_LIGHT, 'solandria'],
      ['credits-logo on-dark', LOGO_ON_DARK, 'solandria'],
    ]);
    rerender(<Credits compact />);
    expect(screen.getByRole('link').className).toBe('credits compact');
  });

  it.each([
    [undefined, 'https://solandria.dev/', 'solandria.dev'],
    ['', 'https://solandria.dev/', 'solandria.dev'],
    ['https://estudio.example.com/charlario', 'https://estudio.example.com/charlario', 'estudio.example.com'],
    ['no es una dirección', 'https://solandria.dev/', 'solandria.dev'],
    ['javascript:alert(1)', 'https://solandria.dev/', 'solandria.dev'],
  ])('takes the build setting %o as %s', (setting, url, host) => {
    expect(developerSite(setting)).toEqual({ url, host });
  });
});
