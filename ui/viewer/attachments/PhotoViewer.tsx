// A chat's lightbox: the picture asked for, with the sender and time of its message, and the chat's other photos
// one step away on either side.
import { useMemo, useState } from 'preact/hooks';
import type { ChatRecord } from '../../import/chatLibrary';
import type { MediaRef } from '../../import/archiveReader';
import { formatClock, formatShortDate } from '../../workspace/format';
import { chatPhotoIds, photoPosition } from './chatPhotos';
import { Lightbox } from './Lightbox';
import { useMediaUrl } from './useMediaUrl';

export interface PhotoViewerProps {
  chat: ChatRecord;
  /** The picture that was opened: its address and file name. */
  start: { readonly url: string; readonly name: string };
  onClose: () => void;
}

export function PhotoViewer({ chat, start, onClose }: PhotoViewerProps) {
  const { columns, messages } = chat.parsed;
  const ids = useMemo(() => chatPhotoIds(columns, messages, chat.mediaMap), [columns, messages, chat.mediaMap]);
  const [at, setAt] = useState(() => photoPosition(ids, messages, start.name));
  // A picture that is none of the chat's photos (or a list that changed under it) is shown alone.
  if (at < 0 || at >= ids.length) return <Lightbox url={start.url} name={start.name} onClose={onClose} />;
  const msg = messages[ids[at]];
  const name = msg.attachmentFileName!;
  return (
    <Step
      media={chat.mediaMap.get(name)!}
      known={name === start.name ? start.url : undefined}
      name={name}
      detail={`${msg.sender} · ${formatShortDate(msg.timestamp)} ${formatClock(msg.timestamp)}`}
      onClose={onClose}
      onPrev={at > 0 ? () => setAt(at - 1) : undefined}
      onNext={at < ids.length - 1 ? () => setAt(at + 1) : undefined}
    />
  );
}

interface StepProps {
  media: MediaRef;
  /** Its address where the caller already has it (the picture that was opened). */
  known: string | undefined;
  name: string;
  detail: string;
  onClose: () => void;
  onPrev?: () => void;
  onNext?: () => void;
}

/** One photo of the chat, its file opened when first shown. */
function Step({ media, known, ...rest }: StepProps) {
  const url = useMediaUrl(media);
  return <Lightbox url={url ?? known ?? ''} {...rest} />;
}
