// The cloud service's records as the client reads them, and the error its failed answers become.

/** Who is signed in. Other fields of the service's answer are kept but not read. */
export interface UserProfile {
  readonly name: string;
  readonly email: string;
  /** Address of a photo; may be empty or absent. */
  readonly picture?: string;
  /** May open the administration panel. */
  readonly admin: boolean;
}

/** The answer of the sign-in call, kept whole. */
export interface Session {
  /** Bearer token for every later request. Held in memory only; never written to storage. */
  readonly token: string;
  readonly profile: UserProfile;
}

/** One stored chat. */
export interface CloudChatEntry {
  readonly id: string;
  /** Subject of the owner. */
  readonly ownerSub: string;
  readonly title: string;
  readonly fileName: string;
  /** Size of the archive in bytes. */
  readonly sizeBytes: number;
  readonly messageCount: number;
  /** ISO 8601 date-time of the upload. */
  readonly uploadedAt: string;
}

export interface AdminUser {
  readonly sub: string;
  readonly name: string;
  readonly email: string;
  readonly picture?: string;
  readonly admin: boolean;
  /** ISO 8601 date-time of the last activity the service saw. */
  readonly lastSeenAt: string;
  readonly chatCount: number;
  readonly bytesUsed: number;
}

export interface AdminOverview {
  readonly users: readonly AdminUser[];
  /** Stored chats of all owners. */
  readonly chats: readonly CloudChatEntry[];
  /** Bytes the stored chats take. */
  readonly totalBytes: number;
  /** Usage and quota of the storage account, in bytes, when the service reports them. */
  readonly dropbox?: { readonly usedBytes: number; readonly allocatedBytes: number };
}

/** A failed answer of the service: `message` is shown to the user unchanged. */
export class ApiError extends Error {
  readonly status: number;
  constructor(message: string, status: number) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}
