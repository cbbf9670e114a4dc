// The photos a chat's lightbox steps through: its picture messages, in message order, whose file the archive has.
import { MESSAGE_TYPES } from '../../engine/types';
import type { Message, MessageColumns } from '../../engine/types';
import type { MediaMap } from '../../import/archiveReader';

const IMAGE = MESSAGE_TYPES.indexOf('image');

/** Ids, ascending, of the picture messages whose attachment is in `mediaMap` (filters do not apply). */
export function chatPhotoIds(columns: MessageColumns, messages: readonly Message[], mediaMap: MediaMap): Uint32Array {
  return columns.idsWhere(undefined, IMAGE, -Infinity, Infinity).filter((id) => {
    const name = messages[id].attachmentFileName;
    return name !== undefined && mediaMap.get(name) !== undefined;
  });
}

/** Position in `ids` of the first photo whose file is `name`; -1 when none is. */
export function photoPosition(ids: Uint32Array, messages: readonly Message[], name: string): number {
  return ids.findIndex((id) => messages[id].attachmentFileName === name);
}
