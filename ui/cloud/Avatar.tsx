// A person's photo, or the initial of their name (else of their e-mail) on a tinted circle.
export interface AvatarProps {
  name: string;
  email: string;
  picture?: string;
  /** Role of the photo; the fallback always carries `account-avatar-fallback` too. */
  photoClass?: string;
}

/** First character (a whole code point) of the name, else of the e-mail, in upper case. */
export function initialOf(name: string, email: string): string {
  const [first = ''] = name || email;
  return first.toUpperCase();
}

export function Avatar({ name, email, picture, photoClass = 'account-avatar' }: AvatarProps) {
  if (picture) return <img class={photoClass || undefined} src={picture} alt="" referrerpolicy="no-referrer" />;
  return (
    <span class="account-avatar account-avatar-fallback" aria-hidden="true">
      {initialOf(name, email)}
    </span>
  );
}
