// What the frame reads of the sign-in session. Without a configured sign-in client nobody ever signs in, so the
// local session below is the whole story: no sign-in offered, no profile, nothing sent anywhere.

/** The signed-in person, as far as the frame shows it. */
export interface UserProfile {
  readonly name: string;
  readonly email: string;
  readonly picture?: string;
  readonly admin: boolean;
}

export interface FrameSession {
  /** Whether a sign-in client is configured, so signing in can be offered. */
  readonly cloudEnabled: boolean;
  /** Who is signed in, or null. */
  readonly profile: UserProfile | null;
  logout(): void;
  /** Leaves local mode so the sign-in view shows. */
  exitLocal(): void;
}

/** The session of the local-only configuration. */
export const LOCAL_SESSION: FrameSession = Object.freeze({
  cloudEnabled: false,
  profile: null,
  logout: () => undefined,
  exitLocal: () => undefined,
});
