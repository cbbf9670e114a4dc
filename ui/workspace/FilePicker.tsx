// A hidden file input for export archives; whoever holds `inputRef` opens it with `click()`.
import type { Ref } from 'preact';
import type { TargetedEvent } from 'preact/compat';
import { ZIP_MEDIA_TYPES } from '../import/exportNames';

/** What the pickers offer: ZIP archives by extension or media type. */
export const ARCHIVE_ACCEPT = ['.zip', ...ZIP_MEDIA_TYPES].join(',');

export interface FilePickerProps {
  inputRef: Ref<HTMLInputElement>;
  /** The picked files in their order; never called with none. */
  onPick: (files: File[]) => void;
}

export function FilePicker({ inputRef, onPick }: FilePickerProps) {
  const onChange = (event: TargetedEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const files = input.files ? [...input.files] : [];
    // Emptied at once, so picking the same files again is reported again.
    input.value = '';
    if (files.length > 0) onPick(files);
  };
  return (
    <input
      ref={inputRef}
      type="file"
      accept={ARCHIVE_ACCEPT}
      multiple
      hidden
      tabIndex={-1}
      onChange={onChange}
      // The picker sits inside clickable areas; its own click must not reach them and open it again.
      onClick={(event) => event.stopPropagation()}
    />
  );
}
