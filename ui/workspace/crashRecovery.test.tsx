// @vitest-environment happy-dom
// After a crash the host reloads the page with "?recovered": the page says so once, and the address loses it.
import { fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { RECOVERY_TEXT } from './RecoveryNotice';
import { showRecoveryNoticeIfRecovered, takeRecoveredFlag } from './crashRecovery';

describe('crash recovery notice', () => {
  afterEach(() => {
    document.body.innerHTML = '';
    history.replaceState(null, '', '/index.html');
  });

  it('takes the flag off the address, keeping any other query and the fragment', () => {
    const cases = [
      { url: '/index.html?recovered', flag: true, after: '/index.html' },
      { url: '/index.html?a=1&recovered&b=2#x', flag: true, after: '/index.html?a=1&b=2#x' },
      { url: '/index.html?a=1', flag: false, after: '/index.html?a=1' },
      { url: '/index.html', flag: false, after: '/index.html' },
    ];
    for (const { url, flag, after } of cases) {
      history.replaceState(null, '', url);
      expect(takeRecoveredFlag(), url).toBe(flag);
      expect(location.pathname + location.search + location.hash, url).toBe(after);
    }
  });

  it('shows the notice once after a crash, and closes it', () => {
    history.replaceState(null, '', '/index.html?recovered');
    showRecoveryNoticeIfRecovered();
    expect(screen.getByRole('alert').textContent).toContain(RECOVERY_TEXT);
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar aviso' }));
    expect(screen.queryByRole('alert')).toBeNull();
    showRecoveryNoticeIfRecovered();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
