// The search normal form and everything built on it: keys, link cutting, snippets and highlight runs.
// The bulk index of a chat is in search_index.cc.
#include "charlario/search_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "charlario/chat_parser.h"
#include "detail/char_classes.h"
#include "detail/normal_form.h"
#include "detail/unicode_tables.h"
#include "detail/url_pattern.h"
#include "detail/utf8.h"

namespace charlario {
namespace {

using detail::charRecord;
using detail::CharRecord;
using detail::combiningClass;

constexpr char32_t HANGUL_L_BASE = 0x1100, HANGUL_V_BASE = 0x1161, HANGUL_T_BASE = 0x11A7;
constexpr char32_t HANGUL_V_COUNT = 21, HANGUL_T_COUNT = 28;

constexpr bool isDroppedMark(char32_t c) noexcept {
  return c >= 0x300 && c <= 0x36F;
}

constexpr auto ASCII_FLAGS = [] {
  std::array<std::uint8_t, 128> flags{};
  for (char32_t c = 0; c < 128; ++c) flags[c] = charRecord(c).flags;
  return flags;
}();

/// Updates the "a cased letter came before, then only case-ignorable characters" state with `c`. A
/// character that is both cased and case-ignorable counts as cased, as the web view's lower-casing does.
inline bool afterCasedLetter(bool state, const CharRecord& r) noexcept {
  if (r.flags & detail::CASED) return true;
  return (r.flags & detail::CASE_IGNORABLE) ? state : false;
}

/// Whether a cased letter follows, skipping case-ignorable characters, from byte `i` of `text`.
bool casedLetterFollows(std::string_view text, std::size_t i) noexcept {
  while (i < text.size()) {
    const detail::Decoded d = detail::decodeUtf8(text, i);
    const CharRecord& r = charRecord(d.cp);
    if (r.flags & detail::CASED) return true;
    if (!(r.flags & detail::CASE_IGNORABLE)) return false;
    i += d.len;
  }
  return false;
}

bool casedLetterFollows(std::u32string_view text, std::size_t i) noexcept {
  for (; i < text.size(); ++i) {
    const CharRecord& r = charRecord(text[i]);
    if (r.flags & detail::CASED) return true;
    if (!(r.flags & detail::CASE_IGNORABLE)) return false;
  }
  return false;
}

/// Collects the normal form of one character at a time: starters go out at once, combining marks wait
/// until the next starter so that a run of them can be put into canonical order first.
class Normalizer {
 public:
  template <typename Emit>
  void push(char32_t cp, bool finalSigma, Emit&& emit) {
    if (cp >= detail::HANGUL_FIRST && cp <= detail::HANGUL_LAST) {
      const char32_t s = cp - detail::HANGUL_FIRST;
      flush(emit);
      emit(HANGUL_L_BASE + s / (HANGUL_V_COUNT * HANGUL_T_COUNT));
      emit(HANGUL_V_BASE + (s % (HANGUL_V_COUNT * HANGUL_T_COUNT)) / HANGUL_T_COUNT);
      if (s % HANGUL_T_COUNT) emit(HANGUL_T_BASE + s % HANGUL_T_COUNT);
      return;
    }
    if (finalSigma) {
      pushOne(detail::tables::FINAL_SIGMA_SMALL, emit);
      return;
    }
    const CharRecord& r = charRecord(cp);
    if (r.lowerLen == 0) {
      pushOne(cp, emit);
      return;
    }
    for (const char32_t c : detail::lowerDecomposed(r)) pushOne(c, emit);
  }

  template <typename Emit>
  void flush(Emit&& emit) {
    if (marks_.empty()) return;
    // Canonical ordering: a stable sort by combining class. Real runs are short, and insertion sort is
    // quickest there; a long run (only in crafted text) must not cost its square, so it is counted out.
    if (marks_.size() > 32) {
      std::size_t starts[257] = {};
      for (const Mark& m : marks_) ++starts[m.ccc + 1];
      for (std::size_t c = 1; c < 257; ++c) starts[c] += starts[c - 1];
      sorted_.resize(marks_.size());
      for (const Mark& m : marks_) sorted_[starts[m.ccc]++] = m;
      marks_.swap(sorted_);
    } else {
      for (std::size_t i = 1; i < marks_.size(); ++i) {
        const Mark m = marks_[i];
        std::size_t j = i;
        while (j > 0 && marks_[j - 1].ccc > m.ccc) {
          marks_[j] = marks_[j - 1];
          --j;
        }
        marks_[j] = m;
      }
    }
    for (const Mark& m : marks_) {
      if (!isDroppedMark(m.cp)) emit(m.cp);
    }
    marks_.clear();
  }

 private:
  struct Mark {
    char32_t cp;
    std::uint8_t ccc;
  };

  template <typename Emit>
  void pushOne(char32_t c, Emit&& emit) {
    const std::uint8_t ccc = combiningClass(c);
    if (ccc != 0) {
      marks_.push_back({c, ccc});
      return;
    }
    flush(emit);
    // U+034F (combining grapheme joiner) is a starter: it ends a run of marks, then goes.
    if (!isDroppedMark(c)) emit(c);
  }

  std::vector<Mark> marks_;
  std::vector<Mark> sorted_; ///< room for sorting long runs
};

struct DecodedText {
  std::u32string cps;
  std::vector<std::size_t> offsets; ///< byte offset of each code point, then the byte length
};

DecodedText decodeText(std::string_view text) {
  DecodedText d;
  d.cps.reserve(text.size());
  d.offsets.reserve(text.size() + 1);
  std::size_t i = 0;
  while (i < text.size()) {
    const detail::Decoded c = detail::decodeUtf8(text, i);
    d.cps.push_back(c.cp);
    d.offsets.push_back(i);
    i += c.len;
  }
  d.offsets.push_back(text.size());
  return d;
}

std::u32string decodeQuery(std::string_view query) {
  std::u32string q;
  std::size_t i = 0;
  while (i < query.size()) {
    const detail::Decoded c = detail::decodeUtf8(query, i);
    q.push_back(c.cp);
    i += c.len;
  }
  return q;
}

void appendUtf8(std::string& out, std::u32string_view s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) detail::appendUtf8(out, s[i]);
}

/// Finds the occurrences of a query in a code point sequence in linear time (Knuth-Morris-Pratt): a
/// plain search costs text length times query length on texts like "aaaa…" against "aaab".
class QueryFinder {
 public:
  explicit QueryFinder(std::u32string_view query) : query_(query), fallback_(query.size(), 0) {
    for (std::size_t i = 1, k = 0; i < query_.size(); ++i) {
      while (k > 0 && query_[i] != query_[k]) k = fallback_[k - 1];
      if (query_[i] == query_[k]) ++k;
      fallback_[i] = k;
    }
  }

  /// Start of the first occurrence at or after `from`; npos when there is none or the query is empty.
  std::size_t find(std::u32string_view text, std::size_t from) const noexcept {
    if (query_.empty()) return std::u32string_view::npos;
    std::size_t k = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
      if (k == 0) {
        // Jump to the next possible first character.
        const std::size_t next = text.find(query_[0], i);
        if (next == std::u32string_view::npos) break;
        i = next;
      }
      while (k > 0 && text[i] != query_[k]) k = fallback_[k - 1];
      if (text[i] == query_[k]) ++k;
      if (k == query_.size()) return i + 1 - k;
    }
    return std::u32string_view::npos;
  }

 private:
  std::u32string_view query_;
  std::vector<std::size_t> fallback_; ///< length of the longest proper border of query_[0..i]
};

constexpr std::string_view ELLIPSIS = "\u2026";

constexpr bool isLinkTail(char c) noexcept {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']';
}

bool startsWithHttp(std::string_view v) noexcept {
  auto has = [&](std::string_view prefix) {
    return v.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), v.begin(),
                                                   [](char p, char c) { return detail::asciiLower(c) == p; });
  };
  return has("http://") || has("https://");
}

} // namespace

std::string_view unicodeVersion() noexcept {
  return detail::tables::UNICODE_VERSION;
}

void appendNormalizedForSearch(std::string_view text, std::string& out) {
  // Only a fresh string is sized here: reserving on every append would defeat geometric growth (libc++
  // reserves exactly), making the bulk key building quadratic.
  if (out.empty()) out.reserve(text.size());
  detail::appendNormalized(text, out);
}

void detail::appendNormalized(std::string_view text, std::string& out) {
  Normalizer normalizer;
  auto emit = [&out](char32_t c) { detail::appendUtf8(out, c); };
  bool afterCased = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      // Runs of ASCII, the bulk of most chats, go in one piece: ASCII never decomposes or combines.
      std::size_t j = i + 1;
      while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80) ++j;
      normalizer.flush(emit);
      const std::size_t at = out.size();
      out.resize(at + (j - i));
      char* dst = out.data() + at;
      for (std::size_t k = i; k < j; ++k) *dst++ = detail::asciiLower(text[k]);
      // The sigma context after the run: decided by its last character that is cased or not ignorable.
      for (std::size_t k = j; k > i; --k) {
        const std::uint8_t flags = ASCII_FLAGS[static_cast<unsigned char>(text[k - 1])];
        if (flags & detail::CASED) {
          afterCased = true;
          break;
        }
        if (!(flags & detail::CASE_IGNORABLE)) {
          afterCased = false;
          break;
        }
      }
      i = j;
      continue;
    }
    const detail::Decoded d = detail::decodeUtf8(text, i);
    const bool finalSigma =
        d.cp == detail::tables::FINAL_SIGMA_CAPITAL && afterCased && !casedLetterFollows(text, i + d.len);
    normalizer.push(d.cp, finalSigma, emit);
    afterCased = afterCasedLetter(afterCased, charRecord(d.cp));
    i += d.len;
  }
  normalizer.flush(emit);
}

std::string normalizeForSearch(std::string_view text) {
  std::string out;
  appendNormalizedForSearch(text, out);
  return out;
}

std::string normalizeQuery(std::string_view typed) {
  return normalizeForSearch(detail::trimWhiteSpace(typed));
}

unsigned char detail::latin1Letter(unsigned char second) noexcept {
  static const std::array<unsigned char, 64> LETTERS = [] {
    std::array<unsigned char, 64> letters{};
    for (unsigned char b = 0x80; b < 0xC0; ++b) {
      const char bytes[] = {static_cast<char>(0xC3), static_cast<char>(b)};
      std::string norm;
      appendNormalized(std::string_view{bytes, 2}, norm);
      if (norm.size() == 1 && norm[0] >= 'a' && norm[0] <= 'z') letters[b - 0x80] = static_cast<unsigned char>(norm[0]);
    }
    return letters;
  }();
  return second >= 0x80 && second < 0xC0 ? LETTERS[second - 0x80] : 0;
}

bool detail::readsInPlace(std::string_view text) noexcept {
  std::size_t i = 0;
  while (true) {
    i = skipAsciiBlocks(text, i);
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    if (i >= text.size()) return true;
    if (static_cast<unsigned char>(text[i]) == 0xC3 && i + 1 < text.size() &&
        latin1Letter(static_cast<unsigned char>(text[i + 1])) != 0) {
      i += 2;
      continue;
    }
    const Decoded d = decodeUtf8(text, i);
    if (d.cp == REPLACEMENT_CHARACTER && text.substr(i, d.len) != "\uFFFD") return false; // malformed
    if (d.cp >= HANGUL_FIRST && d.cp <= HANGUL_LAST) return false;
    if (isDroppedMark(d.cp)) return false;
    const CharRecord& r = charRecord(d.cp);
    if (r.lowerLen != 0 || r.ccc != 0) return false;
    i += d.len;
  }
}

std::size_t detail::normalizedLength(std::string_view text) noexcept {
  std::size_t length = 0;
  // The final and the other small sigma have the same length, so the context that picks one is not needed.
  auto count = [&length](char32_t c) { length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; };
  Normalizer normalizer;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t ascii = skipAsciiBlocks(text, i);
    std::size_t j = ascii;
    while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80) ++j;
    if (j > i) {
      normalizer.flush(count);
      length += j - i;
      i = j;
      continue;
    }
    const Decoded d = decodeUtf8(text, i);
    normalizer.push(d.cp, false, count);
    i += d.len;
  }
  normalizer.flush(count);
  return length;
}

namespace {

/// The one layout of a search key: the normalised text, LF, the normalised sender, LF, the normalised
/// attachment file name. Queries hold no LF, so no match spans two parts. The sender comes already in
/// normal form: a chat's senders are normalised once, not once per message.
void appendSearchKey(std::string& out, std::string_view text, std::string_view normalizedSender,
                     std::string_view attachmentFileName) {
  appendNormalizedForSearch(text, out);
  out.push_back('\n');
  out.append(normalizedSender);
  out.push_back('\n');
  appendNormalizedForSearch(attachmentFileName, out);
}

} // namespace

std::string searchKeyOf(std::string_view text, std::string_view sender, std::string_view attachmentFileName) {
  std::string key;
  appendSearchKey(key, text, normalizeForSearch(sender), attachmentFileName);
  return key;
}

NormalizedWithMap normalizeWithMap(std::u32string_view text) {
  NormalizedWithMap result;
  result.norm.reserve(text.size());
  result.map.reserve(text.size());
  Normalizer normalizer;
  std::uint32_t source = 0;
  auto emit = [&](char32_t c) {
    result.norm.push_back(c);
    result.map.push_back(source);
  };
  bool afterCased = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    source = static_cast<std::uint32_t>(i);
    const char32_t cp = text[i];
    const bool finalSigma = cp == detail::tables::FINAL_SIGMA_CAPITAL && afterCased && !casedLetterFollows(text, i + 1);
    normalizer.push(cp, finalSigma, emit);
    // Each character is normalised on its own: its marks are ordered among themselves only.
    normalizer.flush(emit);
    afterCased = afterCasedLetter(afterCased, charRecord(cp));
  }
  return result;
}

std::vector<Segment> splitLinks(std::string_view text) {
  std::vector<Segment> segments;
  std::size_t emitted = 0; // end of the previous link
  std::size_t from = 0;    // where the next search starts: after the previous whole match
  detail::UrlFinder finder(text);
  while (from < text.size()) {
    const detail::UrlMatch m = finder.next(from);
    if (!m) break;
    std::size_t end = m.end;
    while (end > m.start && isLinkTail(text[end - 1])) --end;
    if (m.start > emitted) segments.push_back({false, text.substr(emitted, m.start - emitted)});
    segments.push_back({true, text.substr(m.start, end - m.start)});
    emitted = end;
    from = m.end;
  }
  if (emitted < text.size()) segments.push_back({false, text.substr(emitted)});
  if (segments.empty()) segments.push_back({false, text});
  return segments;
}

std::string snippetAround(std::string_view text, std::string_view query, std::size_t context) {
  std::string oneLine;
  oneLine.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      oneLine.push_back(text[i]);
    } else if (i == 0 || text[i - 1] != '\n') {
      oneLine.push_back(' ');
    }
  }
  const DecodedText source = decodeText(oneLine);
  const std::u32string_view cps = source.cps;
  const std::u32string q = decodeQuery(query);
  const NormalizedWithMap nm = normalizeWithMap(cps);
  const std::size_t p = QueryFinder(q).find(nm.norm, 0);
  // Keep the arithmetic safe for absurd context lengths.
  const std::size_t c = std::min(context, cps.size() + 1);
  std::string out;
  if (p == std::u32string::npos) {
    if (cps.size() <= 2 * c) return oneLine;
    appendUtf8(out, cps, 0, 2 * c);
    out.append(ELLIPSIS);
    return out;
  }
  const std::size_t matchStart = nm.map[p];
  const std::size_t matchEnd = nm.map[p + q.size() - 1] + std::size_t{1};
  const std::size_t from = matchStart > c ? matchStart - c : 0;
  const std::size_t to = std::min(cps.size(), matchEnd + c);
  if (from > 0) out.append(ELLIPSIS);
  out.append(oneLine, source.offsets[from], source.offsets[to] - source.offsets[from]);
  if (to < cps.size()) out.append(ELLIPSIS);
  return out;
}

std::vector<Run> highlightMatches(std::string_view text, std::string_view query) {
  std::vector<Run> runs;
  if (query.empty() || text.empty()) {
    runs.push_back({false, text});
    return runs;
  }
  const DecodedText source = decodeText(text);
  const std::u32string q = decodeQuery(query);
  const NormalizedWithMap nm = normalizeWithMap(source.cps);
  auto slice = [&](std::size_t from, std::size_t to) {
    return text.substr(source.offsets[from], source.offsets[to] - source.offsets[from]);
  };
  const QueryFinder finder(q);
  std::size_t emittedUpTo = 0;
  std::size_t searchFrom = 0;
  while (searchFrom <= nm.norm.size()) {
    const std::size_t p = finder.find(nm.norm, searchFrom);
    if (p == std::u32string::npos) break;
    const std::size_t w = p + q.size();
    searchFrom = w;
    const std::size_t start = std::max<std::size_t>(nm.map[p], emittedUpTo);
    const std::size_t end = nm.map[w - 1] + std::size_t{1};
    if (end <= start) continue;
    if (start > emittedUpTo) runs.push_back({false, slice(emittedUpTo, start)});
    runs.push_back({true, slice(start, end)});
    emittedUpTo = end;
  }
  if (emittedUpTo < source.cps.size()) runs.push_back({false, slice(emittedUpTo, source.cps.size())});
  return runs;
}

std::vector<RenderedSegment> renderMessageText(std::string_view text, std::string_view query) {
  std::vector<RenderedSegment> out;
  const std::vector<Segment> segments = splitLinks(text);
  if (segments.size() == 1 && !segments[0].url) {
    out.push_back({false, text, {}, highlightMatches(text, query)});
    return out;
  }
  out.reserve(segments.size());
  for (const Segment& s : segments) {
    RenderedSegment r{s.url, s.value, {}, highlightMatches(s.value, query)};
    if (s.url) r.target = startsWithHttp(s.value) ? std::string(s.value) : "https://" + std::string(s.value);
    out.push_back(std::move(r));
  }
  return out;
}

} // namespace charlario
