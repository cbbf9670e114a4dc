// The cloud mode's build settings: on only with a client identifier, and only at secure addresses.
import { describe, expect, it } from 'vitest';
import { cloudConfigFrom, DEFAULT_SIGNIN_SCRIPT } from './config';

describe('cloudConfigFrom', () => {
  const cases = [
    { env: {}, enabled: false },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id' }, enabled: true },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'https://nube.example/' }, enabled: true },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'http://127.0.0.1:8080' }, enabled: true },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'http://localhost:8080' }, enabled: true },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'http://[::1]:8080' }, enabled: true },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'http://nube.example' }, enabled: false },
    // A name that only starts like loopback is not.
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'http://127.0.0.1.nube.example' }, enabled: false },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_CLOUD_API_BASE: 'nube.example' }, enabled: false },
    { env: { VITE_SIGNIN_CLIENT_ID: 'id', VITE_SIGNIN_SCRIPT: 'http://proveedor.example/client' }, enabled: false },
  ];

  it.each(cases)('$env gives cloudEnabled $enabled', ({ env, enabled }) => {
    expect(cloudConfigFrom(env).cloudEnabled).toBe(enabled);
  });

  it('trims the base of its trailing slashes and loads the default provider script', () => {
    expect(cloudConfigFrom({ VITE_CLOUD_API_BASE: ' https://nube.example// ' })).toMatchObject({
      apiBase: 'https://nube.example',
      signInScript: DEFAULT_SIGNIN_SCRIPT,
    });
  });
});
