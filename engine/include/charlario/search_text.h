// Accent- and case-insensitive search text: the normal form, message search keys, link cutting, context
// snippets and highlight runs, plus the bulk index that answers queries over a whole chat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace charlario {

struct ParsedChat;

namespace detail {
class GramPostings;
struct GramScratch;
} // namespace detail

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

/// The search index of one chat: answers which messages' search keys (`searchKeyOf`) contain a query.
///
/// Built from a parsed chat (`build`), it copies little: a text or attachment name that reads in normal
/// form as it stands, but for ASCII capitals (plain ASCII, emoji, ¿¡ and the like), is searched where it
/// lies in the chat's `textArena`, with ASCII case folded; only the other ones (accents, ñ, non-ASCII
/// capitals, ...) keep a normalised copy. The senders are normalised once; a query found in a sender's
/// name finds every message of that sender. A match lies inside one part of a message: its text, its
/// sender or its attachment name. Queries come from one-line fields and hold no LF, so this is exactly a
/// substring test on the message's key; a query with an LF matches only inside a multi-line text.
///
/// Built from raw keys (`fromRawKeys`), it keeps every key normalised, and a query may span the parts.
///
/// Once its gram postings are built (`buildGrams`), a query is answered from the messages that hold its
/// bytes (one or two: exactly; longer: those that hold all its pairs, each confirmed), so its cost follows
/// its hits; before, it scans the texts.
class SearchIndex {
 public:
  SearchIndex() noexcept;
  SearchIndex(SearchIndex&&) noexcept;
  SearchIndex& operator=(SearchIndex&&) noexcept;
  ~SearchIndex();

  /// The index of every message of `chat`, in message order. It reads `chat.textArena` in place from then
  /// on: the arena must stay where it is, unchanged, as long as the index lives. The messages and senders
  /// may go once it is built. A chat whose arena exceeds the 32-bit offsets gives an empty index.
  static SearchIndex build(const ParsedChat& chat);
  /// The index reads the chat's arena from then on: a chat about to go away cannot give one.
  static SearchIndex build(ParsedChat&& chat) = delete;

  /// The index of the `count` messages of `chat` from `first` on (message `first` is its 0), as `build`.
  static SearchIndex build(const ParsedChat& chat, std::size_t first, std::size_t count);

  /// The bytes `build(chat)` allocates for the index, exactly (what a caller with no exceptions to catch
  /// asks the heap for first). Costs about one reading of the chat's non-ASCII texts.
  static std::size_t bytesToBuild(const ParsedChat& chat);
  static std::size_t bytesToBuild(const ParsedChat& chat, std::size_t first, std::size_t count);

  /// Keys from raw (not yet normalised) key texts "text LF sender LF attachment" laid end to end in
  /// `raw`; message i spans bytes [offsets[i], offsets[i + 1]). `offsets` holds count + 1 ascending
  /// entries; a malformed list gives an empty index. Keeps its own normalised copy of the keys.
  static SearchIndex fromRawKeys(std::string_view raw, const std::uint32_t* offsets, std::size_t count);

  std::size_t size() const noexcept { return size_; }

  /// The search key of message `i` (< size()), as `searchKeyOf` gives it: normalised text, LF, sender, LF,
  /// attachment name. For checks and tools; searches never build it.
  std::string keyOf(std::size_t i) const;

  /// Bytes of memory the index holds (its own copies and tables, not the chat's arena it reads).
  std::size_t memoryBytes() const noexcept;

  /// Ascending positions of the messages whose key contains normalised `query` (appended to `out`), each
  /// once. An empty query matches nothing.
  void find(std::string_view query, std::vector<std::uint32_t>& out) const;

  /// Like `find`, but only among `candidates` (any order; duplicates and positions out of range ignored).
  void findAmong(std::string_view query, const std::uint32_t* candidates, std::size_t count,
                 std::vector<std::uint32_t>& out) const;

  /// The number of messages whose key contains normalised `query`; the first `limit` of them, ascending,
  /// are appended to `out`. An empty query matches nothing.
  std::size_t hits(std::string_view query, std::size_t limit, std::vector<std::uint32_t>& out) const;

  /// First pass of the gram postings, into `scratch`: the bytes `buildGrams` will then allocate.
  std::size_t gramBytesToBuild(detail::GramScratch& scratch) const;
  /// Builds the gram postings from what `gramBytesToBuild` left in `scratch` (which it leaves ready for
  /// another index).
  void buildGrams(detail::GramScratch& scratch);
  bool hasGrams() const noexcept { return grams_ != nullptr; }

 private:
  struct Plan;
  static Plan plan(const ParsedChat& chat, std::size_t first, std::size_t count);
  static SearchIndex build(const ParsedChat& chat, std::size_t first, std::size_t count, const Plan& plan);
  template <typename Part>
  void forEachNormalizedPart(Part&& part) const;
  std::size_t hitsFromGrams(std::string_view query, std::size_t limit, std::vector<std::uint32_t>& out) const;

  std::uint32_t senderOf(std::size_t i) const noexcept;
  std::size_t firstPartOf(std::size_t i) const noexcept; ///< the first kept part of message i, if any
  void findInArena(std::string_view query, const std::vector<char>& senderHits, std::vector<std::uint32_t>& out) const;
  void findInKeys(std::string_view query, const std::vector<char>& senderHits, std::vector<std::uint32_t>& out) const;
  std::vector<char> sendersMatching(std::string_view query) const;
  bool senderHit(std::size_t i, const std::vector<char>& senderHits) const noexcept;
  bool matches(std::size_t i, std::string_view query, const std::vector<char>& senderHits) const;
  /// Where a walk over ascending messages has got to in the attachment names and kept parts.
  struct PartCursor {
    std::size_t attachment = 0;
    std::size_t kept = 0;
  };
  bool matches(std::size_t i, std::string_view query, const std::vector<char>& senderHits, PartCursor& from) const;

  std::size_t size_ = 0;
  bool rawKeys_ = false; ///< built by `fromRawKeys`: part i is the whole key of message i

  // Parts searched in the chat's arena. Every message has a text span, empty when its text is kept
  // normalised or has nothing; spans never overlap and ascend with the message, so starts and ends
  // both never decrease. Attachment names read in place: start, end and message, ascending likewise.
  std::string_view arena_;
  std::vector<std::uint32_t> textStarts_;
  std::vector<std::uint32_t> textEnds_;
  std::vector<std::uint32_t> attachmentStarts_;
  std::vector<std::uint32_t> attachmentEnds_;
  std::vector<std::uint32_t> attachmentOwners_;
  std::uint32_t arenaCounts_[256] = {}; ///< how often each byte occurs in the parts read in place

  // Parts kept normalised, each followed by one NUL byte, in message order.
  std::string keys_;
  std::vector<std::uint32_t> keyStarts_; ///< part starts, then the size of keys_
  std::vector<std::uint32_t> keyOwners_; ///< each part's message, with ATTACHMENT_PART for a file name
  std::uint32_t keyCounts_[256] = {};

  // Senders: normalised names end to end (starts, then the total), and each message's sender, in 16
  // bits when the chat has fewer than 65,535 senders (NO_SENDER16 for none), else in 32 (NO_SENDER).
  std::string senderKeys_;
  std::vector<std::uint32_t> senderStarts_;
  std::vector<std::uint16_t> senders16_;
  std::vector<std::uint32_t> senders32_;

  std::unique_ptr<detail::GramPostings> grams_;
};

} // namespace charlario
