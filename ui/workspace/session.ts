// What the frame reads of the sign-in session: the signed-in person. The session itself lives in ui/cloud.
export type { UserProfile } from '../cloud/types';
