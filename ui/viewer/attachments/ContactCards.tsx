// A vCard attachment shown as contact cards, with a save link; a file without readable cards falls back to a document link.
import { useEffect, useState } from 'preact/hooks';
import { initEngine, initialsOf, parseVCards, type Contact } from '../../engine';
import { HighlightedText } from '../../search/HighlightedText';
import { senderColor } from '../../workspace/format';
import { DocumentLink } from './DocumentLink';
import { readMediaText } from './readMediaText';

export interface ContactCardsProps {
  /** Media reference of the vCard file. */
  url: string;
  fileName: string;
  normQuery: string;
}

/** Reads and parses the file of `url`; results that arrive after the view went or `url` changed are dropped. */
function useContacts(url: string): { contacts: Contact[] | null; failed: boolean } {
  const [read, setRead] = useState<{ url: string; contacts: Contact[] | null; failed: boolean }>({
    url,
    contacts: null,
    failed: false,
  });
  useEffect(() => {
    let current = true;
    setRead({ url, contacts: null, failed: false });
    void (async () => {
      try {
        const text = await readMediaText(url);
        await initEngine();
        const contacts = parseVCards(text);
        if (current) setRead({ url, contacts: contacts.length > 0 ? contacts : null, failed: contacts.length === 0 });
      } catch {
        if (current) setRead({ url, contacts: null, failed: true });
      }
    })();
    return () => {
      current = false;
    };
  }, [url]);
  // Until the effect has run for a new url, the previous url's cards must not show.
  return read.url === url ? read : { contacts: null, failed: false };
}

export function ContactCards({ url, fileName, normQuery }: ContactCardsProps) {
  const { contacts, failed } = useContacts(url);
  if (failed) return <DocumentLink url={url} name={fileName} normQuery={normQuery} />;
  if (contacts === null) return <div class="contact-card contact-loading">Leyendo contacto…</div>;
  return (
    <div class="contact-stack">
      {contacts.map((contact, i) => (
        <ContactCard key={i} contact={contact} normQuery={normQuery} />
      ))}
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

function ContactCard({ contact, normQuery }: { contact: Contact; normQuery: string }) {
  const { name, org, phones, emails, photoDataUri } = contact;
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
        {emails.map((email, i) => (
          <a key={`m${i}`} class="contact-line" href={`mailto:${email}`}>
            {email}
          </a>
        ))}
      </div>
    </div>
  );
}
