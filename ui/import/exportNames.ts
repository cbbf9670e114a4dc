// What the names of an export carry: the phrases that name a chat's text file, and the media types of a ZIP.

/** The start of a chat text file's name that names the person or group, in the export's two languages. */
export const NAMED_CHAT_PHRASE = /chat de whatsapp con|whatsapp chat with/i;

/** Media types that mark a file as a ZIP archive whatever its name. */
export const ZIP_MEDIA_TYPES: readonly string[] = ['application/zip', 'application/x-zip-compressed'];
