// How an archive entry's path names its media: the base name it is looked up by, and its media type.

/**
 * Media type by lower-cased extension; any other extension gives no type. A Map, so that a name such as
 * "x.constructor" or "x.__proto__" finds nothing rather than an object's inherited member.
 */
export const MEDIA_MIME_TYPES: ReadonlyMap<string, string> = new Map([
  ['jpg', 'image/jpeg'],
  ['jpeg', 'image/jpeg'],
  ['png', 'image/png'],
  ['gif', 'image/gif'],
  ['webp', 'image/webp'],
  ['heic', 'image/heic'],
  ['mp4', 'video/mp4'],
  ['m4v', 'video/mp4'],
  ['mov', 'video/quicktime'],
  ['3gp', 'video/3gpp'],
  ['webm', 'video/webm'],
  ['opus', 'audio/ogg'],
  ['ogg', 'audio/ogg'],
  ['oga', 'audio/ogg'],
  ['mp3', 'audio/mpeg'],
  ['m4a', 'audio/mp4'],
  ['aac', 'audio/aac'],
  ['wav', 'audio/wav'],
  ['amr', 'audio/amr'],
  ['pdf', 'application/pdf'],
  ['vcf', 'text/vcard'],
]);

/** The text after the last "/", or the whole path. Only "/" separates folders. */
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The text after the last ".", lower-cased; a name without "." is its own extension. */
export function extensionOf(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}
