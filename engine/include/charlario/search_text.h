// Accent- and case-insensitive search text: the normal form, message search keys, link cutting, context
// snippets and highlight runs, plus the bulk index that answers queries over a whole chat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace charlario {

struct ParsedChat;

/// Version of the Unicode Character Database the case and decomposition tables were built from.
std::string_view unicodeVersion() noexcept;

/// The search normal form of UTF-8 `text`: full lower case independent of locale (U+0130 gives i U+0307;
/// a capital sigma that ends a word gives final sigma), canonical decomposition (Hangul included), and
/// U+0300..U+036F removed. Malformed UTF-8 reads as U+FFFD. The empty text gives the empty text.
std::string normalizeForSearch(std::string_view text);

/// A typed query as searches take it: trimmed of white space, then normalised.
std::string normalizeQuery(std::string_view typed);

/// Appends `normalizeForSearch(text)` to `out`.
void appendNormalizedForSearch(std::string_view text, std::string& out);

/// A message's search key: normalised text, LF, normalised sender, LF, normalised attachment file name
/// (empty when the message has none).
std::string searchKeyOf(std::string_view text, std::string_view sender, std::string_view attachmentFileName);

/// `norm`: the text normalised character by character; `map[k]`: the position (code points) in the
/// source of the character that produced `norm[k]`. Never decreasing, as long as `norm`.
struct NormalizedWithMap {
  std::u32string norm;
  std::vector<std::uint32_t> map;
};

/// Normalises each code point of `text` on its own; a capital sigma takes its final or non-final form
/// from its neighbours in `text`, so the result agrees with `normalizeForSearch` of the whole text.
NormalizedWithMap normalizeWithMap(std::u32string_view text);

/// A piece of a text cut by `splitLinks`; `value` views the text passed in.
struct Segment {
  bool url = false;
  std::string_view value;
};

/// Cuts valid UTF-8 `text` into plain and link segments, in order; their values give back the text. Never
/// empty: the empty text gives one empty plain segment. Trailing . , ; : ! ? ) ] are left out of links.
std::vector<Segment> splitLinks(std::string_view text);

inline constexpr std::size_t DEFAULT_SNIPPET_CONTEXT = 36;

/// A one-line excerpt of UTF-8 `text` around the first occurrence of normalised `query`: `context` code
/// points each side, "…" where cut; runs of LF become one space. Without an occurrence (or with an empty
/// query), the first 2 × `context` code points followed by "…" when the text is longer, else the text.
std::string snippetAround(std::string_view text, std::string_view query, std::size_t context = DEFAULT_SNIPPET_CONTEXT);

/// A plain or marked piece of a highlighted text; `text` views the text passed in.
struct Run {
  bool mark = false;
  std::string_view text;
};

/// Splits UTF-8 `text` into plain and marked runs around the non-overlapping occurrences of normalised
/// `query`, each mark covering whole source characters. The runs concatenate back to the text; with an
/// empty query, an empty text or no occurrence, the result is one plain run holding the whole text.
std::vector<Run> highlightMatches(std::string_view text, std::string_view query);

/// One displayable piece of a message text: a link (with the address to open) or plain text, each with
/// its highlight runs.
struct RenderedSegment {
  bool link = false;
  std::string_view value;
  std::string target; ///< for links: the value when it starts with http:// or https://, else "https://" + value
  std::vector<Run> runs;
};

/// `splitLinks` of the text with each segment highlighted on its own; a text without links gives one plain
/// segment highlighted as a whole.
std::vector<RenderedSegment> renderMessageText(std::string_view text, std::string_view query);

/// The normalised search keys of all messages of one chat, kept together for fast queries.
class SearchIndex {
 public:
  SearchIndex() = default;

  /// Keys of every message of `chat`, in message order.
  static SearchIndex build(const ParsedChat& chat);

  /// Keys from raw (not yet normalised) key texts "text LF sender LF attachment" laid end to end in
  /// `raw`; message i spans bytes [offsets[i], offsets[i + 1]). `offsets` holds count + 1 ascending
  /// entries; a malformed list gives an empty index.
  static SearchIndex fromRawKeys(std::string_view raw, const std::uint32_t* offsets, std::size_t count);

  std::size_t size() const noexcept { return starts_.empty() ? 0 : starts_.size() - 1; }

  /// The normalised key of message `i` (< size()).
  std::string_view keyOf(std::size_t i) const noexcept {
    return std::string_view{arena_}.substr(starts_[i], starts_[i + 1] - starts_[i] - 1);
  }

  /// Ascending positions of the messages whose key contains normalised `query` (appended to `out`). An
  /// empty query matches nothing.
  void find(std::string_view query, std::vector<std::uint32_t>& out) const;

  /// Like `find`, but only among `candidates` (any order; duplicates and positions out of range ignored).
  void findAmong(std::string_view query, const std::uint32_t* candidates, std::size_t count,
                 std::vector<std::uint32_t>& out) const;

 private:
  void finish();

  std::string arena_;                 ///< every key followed by one NUL byte
  std::vector<std::uint32_t> starts_; ///< key starts, then the arena size
  std::uint32_t byteCounts_[256] = {};
};

} // namespace charlario
