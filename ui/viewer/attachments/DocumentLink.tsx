// A link that saves an attachment under its own name instead of opening it.
import { HighlightedText } from '../../search/HighlightedText';

/** Without `url` (its entry still being opened) the link shows but leads nowhere yet. */
export function DocumentLink({ url, name, normQuery }: { url: string | undefined; name: string; normQuery: string }) {
  return (
    <a class="att-doc" href={url} download={name}>
      <span class="att-doc-icon" aria-hidden="true">
        📄
      </span>
      <span class="att-name">
        <HighlightedText text={name} normQuery={normQuery} />
      </span>
    </a>
  );
}
