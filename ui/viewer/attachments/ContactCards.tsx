// A vCard attachment shown as contact cards, with a save link; a file without readable cards falls back to a document link.
import { useEffect, useState } from 'preact/hooks';
import { initialsOf, type Contact, type FirstContacts } from '../../engine';
import type { MediaRef } from '../../import/archiveReader';
import { HighlightedText } from '../../search/HighlightedText';
import { formatCount, senderColor } from '../../workspace/format';
import { readContacts } from './contactCardsRead';
import { DocumentLink } from './DocumentLink';

export interface ContactCardsProps {
  /** The vCard attachment; its cards are read once while its chat is open. */
  media: MediaRef;
  /** The attachment's opened address. */
  url: string;
  fileName: string;
  normQuery: string;
}

/** Phone numbers and e-mail addresses shown at most per card, so one odd card cannot flood its bubble. */
const MAX_LINES_PER_KIND = 50;

type Read = { media: MediaRef; cards: FirstContacts | null; failed: boolean };

/** The cards of `media`; results that arrive after the view went or `media` changed are dropped. */
function useContacts(media: MediaRef, url: string): { cards: FirstContacts | null; failed: boolean } {
  const [read, setRead] = useState<Read>({ media, cards: null, failed: false });
  useEffect(() => {
    let current = true;
    readContacts(media, url).then(
      (cards) =>
        current &&
        setRead({ media, cards: cards.contacts.length > 0 ? cards : null, failed: cards.contacts.length === 0 }),
      () => current && setRead({ media, cards: null, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [media, url]);
  // Until the effect has run for new media, the previous media's cards must not show.
  return read.media === media ? read : { cards: null, failed: false };
}

export function ContactCards({ media, url, fileName, normQuery }: ContactCardsProps) {
  const { cards, failed } = useContacts(media, url);
  if (failed) return <DocumentLink url={url} name={fileName} normQuery={normQuery} />;
  if (cards === null) return <div class="contact-card contact-loading">Leyendo contacto…</div>;
  return (
    <div class="contact-stack">
      {cards.contacts.map((contact, i) => (
        <ContactCard key={i} contact={contact} normQuery={normQuery} />
      ))}
      {cards.moreCards > 0 ? <div class="contact-more">y {formatCount(cards.moreCards)} contactos más</div> : null}
      <a class="contact-save" href={url} download={fileName}>
        Guardar contacto (.vcf)
      </a>
    </div>
  );
}

/** The "tel:" address of a phone as written: only its digits and plus signs. */
export function telHref(value: string): string {
  return `tel:${value.replace(/[^0-9+]/g, '')}`;
}

// One "@" between a local part and a domain, neither holding white space, controls, another "@" or anything that
// would start a query, a fragment, a path or a second address.
const PLAIN_ADDRESS = /^[^\s\p{Cc}@?#&=/\\,;:<>"'()[\]%]+@[^\s\p{Cc}@?#&=/\\,;:<>"'()[\]%]+$/u;

/**
 * The "mailto:" address of a plain e-mail address, each part percent-encoded; null for anything else (a query,
 * a fragment, several addresses), which is then shown as text only: a mail client must never be handed fields
 * or attachments a card made up.
 */
export function mailtoHref(email: string): string | null {
  if (!PLAIN_ADDRESS.test(email)) return null;
  const at = email.indexOf('@');
  return `mailto:${encodeURIComponent(email.slice(0, at))}@${encodeURIComponent(email.slice(at + 1))}`;
}

function ContactCard({ contact, normQuery }: { contact: Contact; normQuery: string }) {
  const { name, org, photoDataUri } = contact;
  const phones = contact.phones.slice(0, MAX_LINES_PER_KIND);
  const emails = contact.emails.slice(0, MAX_LINES_PER_KIND);
  return (
    <div class="contact-card">
      {photoDataUri ? (
        <img class="contact-avatar" src={photoDataUri} alt="" />
      ) : (
        <div class="contact-avatar contact-initials" aria-hidden="true" style={{ background: senderColor(name) }}>
          {initialsOf(name)}
        </div>
      )}
      <div class="contact-info">
        <div class="contact-name">
          <HighlightedText text={name} normQuery={normQuery} />
        </div>
        {org ? <div class="contact-org">{org}</div> : null}
        {phones.map((phone, i) => (
          <a key={`t${i}`} class="contact-line" href={telHref(phone.value)}>
            {phone.value}
            {phone.label ? <em> · {phone.label}</em> : null}
          </a>
        ))}
        {emails.map((email, i) => {
          const href = mailtoHref(email);
          return href === null ? (
            <span key={`m${i}`} class="contact-line">
              {email}
            </span>
          ) : (
            <a key={`m${i}`} class="contact-line" href={href}>
              {email}
            </a>
          );
        })}
      </div>
    </div>
  );
}
