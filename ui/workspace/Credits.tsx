// The link to the developer's site: a full credit under the drop zone, a compact one at the sidebar's foot.
import { DEVELOPER_SITE } from './developerSite';
import { LOGO_ON_DARK, LOGO_ON_LIGHT } from './logos';

export interface CreditsProps {
  compact: boolean;
}

export function Credits({ compact }: CreditsProps) {
  const { url, host } = DEVELOPER_SITE;
  return (
    <a
      class={compact ? 'credits compact' : 'credits'}
      href={url}
      target="_blank"
      rel="noopener noreferrer"
      aria-label={`desarrollo ${host}`}
    >
      {/* The spaces keep the shown words apart in the link's text; the flex box draws none. */}
      <span class="credits-label">desarrollo</span>{' '}
      {/* Loaded after the first layout: each SVG picture is a document of its own, about 5 ms of the window's
          first paint, and under the drop zone the credit is still transparent then. The hidden one loads only
          when its appearance is chosen. */}
      <img class="credits-logo on-light" src={LOGO_ON_LIGHT} alt="solandria" loading="lazy" />
      <img class="credits-logo on-dark" src={LOGO_ON_DARK} alt="solandria" loading="lazy" />{' '}
      <span class="credits-url">{host}</span>
    </a>
  );
}
