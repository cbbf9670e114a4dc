// A link that saves an attachment under its own name instead of opening it.
import { HighlightedText } from '../../search/HighlightedText';

export function DocumentLink({ url, name, normQuery }: { url: string; name: string; normQuery: string }) {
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
