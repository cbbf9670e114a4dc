// The search index of a chat: texts that read in normal form as they stand are searched where they lie in
// the chat's arena with ASCII case folded, the others in a normalised copy, the senders once each.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "charlario/chat_parser.h"
#include "charlario/search_text.h"
#include "detail/char_classes.h"
#include "detail/normal_form.h"
#include "detail/search_grams.h"

namespace charlario {
namespace {

static_assert(std::endian::native == std::endian::little, "the byte scan reads the first hit from the low end");

constexpr std::uint16_t NO_SENDER16 = 0xFFFF;
constexpr std::uint32_t ATTACHMENT_PART = 0x8000'0000u;
constexpr std::uint32_t NO_MESSAGE = 0xFFFF'FFFFu;
/// Room kept below the 32-bit offsets (a part's end, its NUL).
constexpr std::uint64_t MAX_OFFSET = UINT32_MAX - (1u << 20);
constexpr std::uint64_t ONES = 0x0101'0101'0101'0101ull;
constexpr std::uint64_t HIGHS = 0x8080'8080'8080'8080ull;

constexpr bool isSmallAsciiLetter(unsigned char c) noexcept {
  return c >= 'a' && c <= 'z';
}

/// The first byte in [p, end) equal to `needle` or, with `fold` 0x20 and a small ASCII letter as the needle,
/// to its capital; `end` when there is none.
const char* findByte(const char* p, const char* end, unsigned char needle, unsigned char fold) noexcept {
  // Eight bytes a step (no SIMD assumed). OR-ing 0x20 turns only the needle's capital into the needle;
  // the XOR then leaves a zero byte at each hit, and the lowest flag of the zero-byte test is exact.
  const std::uint64_t n = ONES * needle, f = ONES * fold;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = (w | f) ^ n;
    const std::uint64_t zero = (x - ONES) & ~x & HIGHS;
    if (zero != 0) return p + std::countr_zero(zero) / 8;
    p += 8;
  }
  for (; p < end; ++p) {
    if ((static_cast<unsigned char>(*p) | fold) == needle) return p;
  }
  return end;
}

/// For each byte: the letter a character 0xC3 byte reads as in normal form (see `detail::latin1Letter`).
const std::array<unsigned char, 256> LATIN1_LETTERS = [] {
  std::array<unsigned char, 256> letters{};
  for (int b = 0x80; b < 0xC0; ++b) letters[b] = detail::latin1Letter(static_cast<unsigned char>(b));
  return letters;
}();

/// Letters a Latin-1 character can read as: in a part read in place, these may stand for two bytes.
constexpr bool isAccentable(unsigned char c) noexcept {
  return c == 'a' || c == 'c' || c == 'e' || c == 'i' || c == 'n' || c == 'o' || c == 'u' || c == 'y';
}

/// One step of a part read in place: the byte it reads as in normal form, and its length.
struct Unit {
  unsigned char c;
  unsigned char length;
};

inline Unit unitAt(const char* p, const char* end) noexcept {
  const auto b = static_cast<unsigned char>(p[0]);
  if (b < 0x80) return {static_cast<unsigned char>(detail::asciiLower(static_cast<char>(b))), 1};
  if (b == 0xC3 && end - p >= 2) {
    const unsigned char letter = LATIN1_LETTERS[static_cast<unsigned char>(p[1])];
    if (letter != 0) return {letter, 2};
  }
  return {b, 1};
}

inline Unit unitBefore(const char* p, const char* begin) noexcept {
  const auto b = static_cast<unsigned char>(p[-1]);
  if (b < 0x80) return {static_cast<unsigned char>(detail::asciiLower(static_cast<char>(b))), 1};
  if (p - begin >= 2 && static_cast<unsigned char>(p[-2]) == 0xC3 && LATIN1_LETTERS[b] != 0)
    return {LATIN1_LETTERS[b], 2};
  return {b, 1};
}

/// False inside a Latin-1 letter (its second byte), which reads as one letter only whole.
inline bool isUnitStart(const char* p, const char* begin) noexcept {
  return p == begin || static_cast<unsigned char>(p[-1]) != 0xC3 ||
         LATIN1_LETTERS[static_cast<unsigned char>(p[0])] == 0;
}

/// Whether the part [begin, end) read in place holds `query` with its byte `k` read from the unit at `p`.
bool matchesAt(const char* p, const char* begin, const char* end, std::string_view query, std::size_t k) noexcept {
  const char* at = p;
  for (std::size_t j = k; j < query.size(); ++j) {
    if (at == end) return false;
    const Unit u = unitAt(at, end);
    if (u.c != static_cast<unsigned char>(query[j])) return false;
    at += u.length;
  }
  at = p;
  for (std::size_t j = k; j > 0; --j) {
    if (at == begin) return false;
    const Unit u = unitBefore(at, begin);
    if (u.c != static_cast<unsigned char>(query[j - 1])) return false;
    at -= u.length;
  }
  return true;
}

bool containsInPlace(std::string_view part, std::string_view query) noexcept {
  const char* const begin = part.data();
  const char* const end = begin + part.size();
  for (const char* p = begin; p != end; ++p) {
    if (isUnitStart(p, begin) && matchesAt(p, begin, end, query, 0)) return true;
  }
  return false;
}

/// The first byte in [p, end) that is `letter` (a small letter), its capital or 0xC3; `end` when none.
const char* findLetterOrLatin1(const char* p, const char* end, unsigned char letter) noexcept {
  const std::uint64_t n = ONES * letter, f = ONES * 0x20, c3 = ONES * 0xC3;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = (w | f) ^ n, y = w ^ c3;
    const std::uint64_t zero = (((x - ONES) & ~x) | ((y - ONES) & ~y)) & HIGHS;
    if (zero != 0) return p + std::countr_zero(zero) / 8;
    p += 8;
  }
  for (; p < end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if ((b | 0x20) == letter || b == 0xC3) return p;
  }
  return end;
}

/// The first k >= i with ends[k] > s, or `count` (`ends` never decreases). Gallops: rare queries jump
/// far ahead, frequent ones step to the next part.
inline std::size_t advance(const std::uint32_t* ends, std::size_t count, std::size_t i, std::size_t s) noexcept {
  if (i >= count || ends[i] > s) return i;
  std::size_t lo = i, hi = i + 1, step = 1; // ends[lo] <= s
  while (hi < count && ends[hi] <= s) {
    lo = hi;
    hi += step;
    step *= 2;
  }
  hi = std::min(hi, count);
  return static_cast<std::size_t>(std::upper_bound(ends + lo + 1, ends + hi, s) - ends);
}

/// Where the scan looks for a query: its rarest pair of adjacent bytes (by the product of their counts in
/// the text to scan, each small letter counted with its capital), or its one byte. Far fewer false starts
/// than one byte, for common letters above all. `none` when some query byte does not occur at all.
struct Anchor {
  std::size_t at = 0; ///< the pair's (or the byte's) position in the query
  bool pair = false;
  bool none = false;
  bool latin1 = false;       ///< the (first) byte is a letter a Latin-1 character (0xC3 ...) may stand for
  bool secondLatin1 = false; ///< the same for the pair's second byte
  unsigned char first = 0, second = 0;
  unsigned char firstFold = 0, secondFold = 0;
};

/// In parts read in place (`inPlace`), letters fold with their capitals, and a letter with accents reads
/// as two bytes: a pair is taken only of ASCII bytes of which the first always stands for itself, one
/// byte to one (the second may then be the first byte of a Latin-1 letter).
Anchor anchorOf(std::string_view query, const std::uint32_t (&counts)[256], bool inPlace) noexcept {
  auto folds = [&](unsigned char b) { return inPlace && isSmallAsciiLetter(b); };
  auto accentable = [&](unsigned char b) { return inPlace && isAccentable(b); };
  auto countOf = [&](unsigned char b) {
    return std::uint64_t{counts[b]} + (folds(b) ? counts[b - 0x20] : 0) + (accentable(b) ? counts[0xC3] : 0);
  };
  auto foldOf = [&](unsigned char b) -> unsigned char { return folds(b) ? 0x20 : 0; };
  Anchor anchor;
  std::uint64_t best = UINT64_MAX;
  for (std::size_t k = 0; k < query.size(); ++k) {
    const auto b = static_cast<unsigned char>(query[k]);
    const std::uint64_t n = countOf(b);
    anchor.none = anchor.none || n == 0;
    if (n < best) {
      best = n;
      anchor.at = k;
      anchor.first = b;
      anchor.firstFold = foldOf(b);
      anchor.latin1 = accentable(b);
    }
  }
#ifndef __EMSCRIPTEN__
  // Natively memchr is vectorised: a byte that stands for itself alone and is rare (under one byte in 64
  // of the text) is found faster with it than any pair with the word loop.
  std::uint64_t total = 0, rarest = UINT64_MAX;
  for (const std::uint32_t n : counts) total += n;
  Anchor alone = anchor;
  for (std::size_t k = 0; k < query.size(); ++k) {
    const auto b = static_cast<unsigned char>(query[k]);
    if (folds(b) || accentable(b) || countOf(b) >= rarest) continue;
    rarest = countOf(b);
    alone.at = k;
    alone.first = b;
    alone.firstFold = 0;
    alone.latin1 = false;
  }
  if (rarest <= total / 64) return alone;
#endif
  best = UINT64_MAX;
  for (std::size_t k = 0; k + 1 < query.size(); ++k) {
    const auto b = static_cast<unsigned char>(query[k]), c = static_cast<unsigned char>(query[k + 1]);
    if (inPlace && (b >= 0x80 || c >= 0x80 || isAccentable(b))) continue;
    const std::uint64_t n = countOf(b) * countOf(c); // both below 2^32
    if (n < best) {
      best = n;
      anchor = {k, true, anchor.none, false, accentable(c), b, c, foldOf(b), foldOf(c)};
    }
  }
  return anchor;
}

/// The first p in [from, end) where the anchor's bytes stand (with the pair, its second byte at p + 1,
/// also before `end`; for a Latin-1 letter, any 0xC3 too); may give a false start, never skips a true one.
/// `end` when there is none.
const char* findAnchor(const char* p, const char* end, const Anchor& anchor) noexcept {
  if (anchor.latin1) return findLetterOrLatin1(p, end, anchor.first);
#ifndef __EMSCRIPTEN__
  // Natively the C library's memchr is vectorised: faster than the word loop whenever the first byte
  // stands for itself alone (in WebAssembly it is a word loop too).
  if (anchor.firstFold == 0) {
    while (p < end) {
      p = static_cast<const char*>(std::memchr(p, anchor.first, static_cast<std::size_t>(end - p)));
      if (p == nullptr) return end;
      if (!anchor.pair) return p;
      if (end - p >= 2) {
        const auto b = static_cast<unsigned char>(p[1]);
        if ((b | anchor.secondFold) == anchor.second || (anchor.secondLatin1 && b == 0xC3)) return p;
      }
      ++p;
    }
    return end;
  }
#endif
  if (!anchor.pair) return findByte(p, end, anchor.first, anchor.firstFold);
  const std::uint64_t n1 = ONES * anchor.first, f1 = ONES * anchor.firstFold;
  const std::uint64_t n2 = ONES * anchor.second, f2 = ONES * anchor.secondFold;
  const std::uint64_t c3 = anchor.secondLatin1 ? ONES * 0xC3 : 0;
  // Every zero byte is flagged (a false flag only above a true one), so the AND of both tests keeps
  // every true start.
  while (end - p >= 9) {
    std::uint64_t w1, w2;
    std::memcpy(&w1, p, 8);
    std::memcpy(&w2, p + 1, 8);
    const std::uint64_t x1 = (w1 | f1) ^ n1, x2 = (w2 | f2) ^ n2, y2 = anchor.secondLatin1 ? w2 ^ c3 : ~0ull;
    const std::uint64_t both = ((x1 - ONES) & ~x1) & (((x2 - ONES) & ~x2) | ((y2 - ONES) & ~y2)) & HIGHS;
    if (both != 0) return p + std::countr_zero(both) / 8;
    p += 8;
  }
  for (; end - p >= 2; ++p) {
    const auto b = static_cast<unsigned char>(p[1]);
    if ((static_cast<unsigned char>(p[0]) | anchor.firstFold) == anchor.first &&
        ((b | anchor.secondFold) == anchor.second || (anchor.secondLatin1 && b == 0xC3))) {
      return p;
    }
  }
  return end;
}

void countBytes(std::string_view text, std::uint32_t (&counts)[4][256]) noexcept {
  // Four tables, so that runs of one byte do not wait on the same counter.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    ++counts[0][p[i]];
    ++counts[1][p[i + 1]];
    ++counts[2][p[i + 2]];
    ++counts[3][p[i + 3]];
  }
  for (; i < text.size(); ++i) ++counts[0][p[i]];
}

void sumCounts(const std::uint32_t (&counts)[4][256], std::uint32_t (&into)[256]) noexcept {
  for (int b = 0; b < 256; ++b) into[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
}

/// Merges ascending `inPlace` and `kept`, and every message whose sender is a hit, into `out`, each once.
template <typename Sender, typename IsHit>
void mergeWithSenders(const std::vector<std::uint32_t>& inPlace, const std::vector<std::uint32_t>& kept,
                      const std::vector<Sender>& senders, IsHit&& isHit, std::vector<std::uint32_t>& out) {
  std::size_t a = 0, b = 0;
  for (std::size_t i = 0; i < senders.size(); ++i) {
    bool hit = isHit(senders[i]);
    if (a < inPlace.size() && inPlace[a] == i) {
      hit = true;
      ++a;
    }
    if (b < kept.size() && kept[b] == i) {
      hit = true;
      ++b;
    }
    if (hit) out.push_back(static_cast<std::uint32_t>(i));
  }
}

} // namespace

/// What `build` learns in a first pass, before it allocates anything.
struct SearchIndex::Plan {
  std::uint64_t keyBytes = 0; ///< normalised parts, each with its NUL
  std::size_t keyParts = 0;
  std::size_t attachmentsInPlace = 0;
  std::size_t senderBytes = 0;

  std::size_t bytes(const ParsedChat& chat, std::size_t n) const noexcept {
    const std::size_t senderBits = chat.senders.size() < NO_SENDER16 ? 2 : 4;
    return n * (8 + senderBits) + attachmentsInPlace * 12 + static_cast<std::size_t>(keyBytes) + keyParts * 8 + 4 +
           senderBytes + (chat.senders.size() + 1) * 4;
  }
};

namespace {

/// Walks the parts of every message in order, deciding for each whether it is read in place: it must read
/// in normal form as it stands and lie after every part read in place before it (so that those ascend and
/// never overlap, whatever the arena's layout). Calls inPlace(message, offset, length, isAttachment) or
/// kept(message, text, isAttachment) for each non-empty part of the messages `first` .. `first + count` - 1,
/// numbered from 0.
template <typename InPlace, typename Kept>
void walkParts(const ParsedChat& chat, std::size_t first, std::size_t count, InPlace&& inPlace, Kept&& kept) {
  const std::string_view arena{chat.textArena};
  std::uint64_t readUpTo = 0;
  auto part = [&](std::uint32_t message, TextSpan span, bool attachment) {
    if (span.length == 0) return;
    const std::uint64_t end = std::uint64_t{span.offset} + span.length;
    if (span.offset >= readUpTo && end <= arena.size() &&
        detail::readsInPlace(arena.substr(span.offset, span.length))) {
      inPlace(message, span.offset, span.length, attachment);
      readUpTo = end;
    } else {
      const Message& m = chat.messages[first + message];
      kept(message, attachment ? chat.attachmentOf(m) : chat.textOf(m), attachment);
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Message& m = chat.messages[first + i];
    part(static_cast<std::uint32_t>(i), m.text, false);
    if (m.hasAttachment) part(static_cast<std::uint32_t>(i), m.attachmentFileName, true);
  }
}

} // namespace

SearchIndex::Plan SearchIndex::plan(const ParsedChat& chat, std::size_t first, std::size_t count) {
  Plan plan;
  walkParts(
      chat, first, count,
      [&](std::uint32_t, std::uint32_t, std::uint32_t, bool attachment) { plan.attachmentsInPlace += attachment; },
      [&](std::uint32_t, std::string_view text, bool) {
        plan.keyBytes += detail::normalizedLength(text) + 1;
        ++plan.keyParts;
      });
  for (const std::string& s : chat.senders) plan.senderBytes += detail::normalizedLength(s);
  return plan;
}

/// The range `first`, `count` clipped to the chat's messages.
inline std::size_t clippedCount(const ParsedChat& chat, std::size_t first, std::size_t count) noexcept {
  return first >= chat.messages.size() ? 0 : std::min(count, chat.messages.size() - first);
}

SearchIndex::SearchIndex() noexcept = default;
SearchIndex::SearchIndex(SearchIndex&&) noexcept = default;
SearchIndex& SearchIndex::operator=(SearchIndex&&) noexcept = default;
SearchIndex::~SearchIndex() = default;

std::size_t SearchIndex::bytesToBuild(const ParsedChat& chat) {
  return bytesToBuild(chat, 0, chat.messages.size());
}

std::size_t SearchIndex::bytesToBuild(const ParsedChat& chat, std::size_t first, std::size_t count) {
  count = clippedCount(chat, first, count);
  return plan(chat, first, count).bytes(chat, count);
}

SearchIndex SearchIndex::build(const ParsedChat& chat) {
  return build(chat, 0, chat.messages.size());
}

SearchIndex SearchIndex::build(const ParsedChat& chat, std::size_t first, std::size_t count) {
  count = clippedCount(chat, first, count);
  return build(chat, first, count, plan(chat, first, count));
}

SearchIndex SearchIndex::build(const ParsedChat& chat, std::size_t first, std::size_t count, const Plan& plan) {
  SearchIndex index;
  const std::size_t n = count;
  if (std::string_view{chat.textArena}.size() > MAX_OFFSET || plan.keyBytes > MAX_OFFSET || n >= ATTACHMENT_PART) {
    return index;
  }
  index.size_ = n;
  index.arena_ = std::string_view{chat.textArena};

  // Senders first: their normal forms are few and short.
  index.senderStarts_.reserve(chat.senders.size() + 1);
  index.senderKeys_.reserve(plan.senderBytes);
  for (const std::string& s : chat.senders) {
    index.senderStarts_.push_back(static_cast<std::uint32_t>(index.senderKeys_.size()));
    detail::appendNormalized(s, index.senderKeys_);
  }
  index.senderStarts_.push_back(static_cast<std::uint32_t>(index.senderKeys_.size()));
  const bool narrow = chat.senders.size() < NO_SENDER16;
  if (narrow) {
    index.senders16_.resize(n);
  } else {
    index.senders32_.resize(n);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t s = chat.messages[first + i].senderIndex;
    const bool has = s != NO_SENDER && s < chat.senders.size();
    if (narrow) {
      index.senders16_[i] = has ? static_cast<std::uint16_t>(s) : NO_SENDER16;
    } else {
      index.senders32_[i] = has ? s : NO_SENDER;
    }
  }

  index.textStarts_.resize(n);
  index.textEnds_.resize(n);
  index.attachmentStarts_.reserve(plan.attachmentsInPlace);
  index.attachmentEnds_.reserve(plan.attachmentsInPlace);
  index.attachmentOwners_.reserve(plan.attachmentsInPlace);
  index.keys_.reserve(static_cast<std::size_t>(plan.keyBytes));
  index.keyStarts_.reserve(plan.keyParts + 1);
  index.keyOwners_.reserve(plan.keyParts);
  std::uint32_t counts[4][256] = {};
  // A message whose text is not read in place gets an empty span where the next part read in place
  // starts: starts and ends never decrease, and a scan that leaves a part jumps straight to the next one.
  std::size_t filled = 0;
  auto fillTo = [&](std::size_t message, std::uint32_t at) {
    for (; filled < message; ++filled) index.textStarts_[filled] = index.textEnds_[filled] = at;
  };
  std::uint32_t lastEnd = 0;
  walkParts(
      chat, first, count,
      [&](std::uint32_t message, std::uint32_t offset, std::uint32_t length, bool attachment) {
        fillTo(message, offset);
        countBytes(index.arena_.substr(offset, length), counts);
        if (attachment) {
          index.attachmentStarts_.push_back(offset);
          index.attachmentEnds_.push_back(offset + length);
          index.attachmentOwners_.push_back(message);
        } else {
          index.textStarts_[message] = offset;
          index.textEnds_[message] = offset + length;
          filled = message + 1;
        }
        lastEnd = offset + length;
      },
      [&](std::uint32_t message, std::string_view text, bool attachment) {
        index.keyStarts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
        index.keyOwners_.push_back(message | (attachment ? ATTACHMENT_PART : 0));
        detail::appendNormalized(text, index.keys_);
        index.keys_.push_back('\0');
      });
  fillTo(n, lastEnd);
  sumCounts(counts, index.arenaCounts_);
  index.keyStarts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
  for (const char c : index.keys_) ++index.keyCounts_[static_cast<unsigned char>(c)];
  return index;
}

SearchIndex SearchIndex::fromRawKeys(std::string_view raw, const std::uint32_t* offsets, std::size_t count) {
  SearchIndex index;
  if (offsets == nullptr || offsets[0] > raw.size() || count >= ATTACHMENT_PART) return index;
  for (std::size_t i = 0; i < count; ++i) {
    if (offsets[i + 1] < offsets[i] || offsets[i + 1] > raw.size()) return SearchIndex{};
  }
  index.keyStarts_.reserve(count + 1);
  index.keys_.reserve(raw.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    if (index.keys_.size() > MAX_OFFSET - 4 * std::size_t{offsets[i + 1] - offsets[i]}) return SearchIndex{};
    index.keyStarts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
    // Parts joined by LF normalise like the parts one by one: LF is a starter and neither cased nor
    // case-ignorable, so no reordering or sigma context crosses it.
    appendNormalizedForSearch(raw.substr(offsets[i], offsets[i + 1] - offsets[i]), index.keys_);
    index.keys_.push_back('\0');
  }
  index.keyStarts_.push_back(static_cast<std::uint32_t>(index.keys_.size()));
  for (const char c : index.keys_) ++index.keyCounts_[static_cast<unsigned char>(c)];
  index.size_ = count;
  index.rawKeys_ = true;
  return index;
}

std::uint32_t SearchIndex::senderOf(std::size_t i) const noexcept {
  if (!senders16_.empty()) return senders16_[i] == NO_SENDER16 ? NO_SENDER : senders16_[i];
  if (!senders32_.empty()) return senders32_[i];
  return NO_SENDER;
}

std::size_t SearchIndex::firstPartOf(std::size_t i) const noexcept {
  // Parts ascend by message; the attachment flag sits above every message number.
  return static_cast<std::size_t>(
      std::lower_bound(keyOwners_.begin(), keyOwners_.end(), i,
                       [](std::uint32_t owner, std::size_t m) { return (owner & ~ATTACHMENT_PART) < m; }) -
      keyOwners_.begin());
}

std::string SearchIndex::keyOf(std::size_t i) const {
  if (rawKeys_) {
    return keys_.substr(keyStarts_[i], keyStarts_[i + 1] - keyStarts_[i] - 1);
  }
  auto readInPlace = [&](std::size_t from, std::size_t to) {
    std::string read;
    for (const char *p = arena_.data() + from, *end = arena_.data() + to; p != end;) {
      const Unit u = unitAt(p, end);
      read.push_back(static_cast<char>(u.c));
      p += u.length;
    }
    return read;
  };
  std::string text = readInPlace(textStarts_[i], textEnds_[i]), attachment;
  const auto att = std::lower_bound(attachmentOwners_.begin(), attachmentOwners_.end(), i);
  if (att != attachmentOwners_.end() && *att == i) {
    const std::size_t a = static_cast<std::size_t>(att - attachmentOwners_.begin());
    attachment = readInPlace(attachmentStarts_[a], attachmentEnds_[a]);
  }
  for (std::size_t k = firstPartOf(i); k < keyOwners_.size() && (keyOwners_[k] & ~ATTACHMENT_PART) == i; ++k) {
    const std::string_view part = std::string_view{keys_}.substr(keyStarts_[k], keyStarts_[k + 1] - keyStarts_[k] - 1);
    ((keyOwners_[k] & ATTACHMENT_PART) ? attachment : text) = part;
  }
  const std::uint32_t s = senderOf(i);
  const std::string_view sender =
      s == NO_SENDER ? std::string_view{}
                     : std::string_view{senderKeys_}.substr(senderStarts_[s], senderStarts_[s + 1] - senderStarts_[s]);
  return text + '\n' + std::string(sender) + '\n' + attachment;
}

std::size_t SearchIndex::memoryBytes() const noexcept {
  auto of = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return sizeof(*this) + of(textStarts_) + of(textEnds_) + of(attachmentStarts_) + of(attachmentEnds_) +
         of(attachmentOwners_) + keys_.capacity() + of(keyStarts_) + of(keyOwners_) + senderKeys_.capacity() +
         of(senderStarts_) + of(senders16_) + of(senders32_) +
         (grams_ ? sizeof(detail::GramPostings) + grams_->memoryBytes() : 0);
}

void SearchIndex::findInArena(std::string_view query, const std::vector<char>& senderHits,
                              std::vector<std::uint32_t>& out) const {
  const std::size_t texts = textEnds_.size(), attachments = attachmentEnds_.size();
  if (texts == 0 && attachments == 0) return;
  const Anchor anchor = anchorOf(query, arenaCounts_, true);
  if (anchor.none) return;
  const std::size_t scanEnd =
      std::max<std::size_t>(texts ? textEnds_.back() : 0, attachments ? attachmentEnds_.back() : 0);
  auto textStart = [&](std::size_t t) -> std::size_t { return t < texts ? textStarts_[t] : scanEnd; };
  auto attachmentStart = [&](std::size_t a) -> std::size_t { return a < attachments ? attachmentStarts_[a] : scanEnd; };
  // Messages whose sender is a hit are hits already: the scan passes over their parts.
  auto nextText = [&](std::size_t t) {
    while (!senderHits.empty() && t < texts && senderHit(t, senderHits)) ++t;
    return t;
  };
  auto nextAttachment = [&](std::size_t a) {
    while (!senderHits.empty() && a < attachments && senderHit(attachmentOwners_[a], senderHits)) ++a;
    return a;
  };
  const char* const base = arena_.data();
  // The bytes of the query from its anchor on: a Latin-1 letter takes two bytes for one, never fewer.
  const std::size_t tail = query.size() - anchor.at;
  std::size_t pos = std::min(textStart(nextText(0)), attachmentStart(nextAttachment(0)));
  std::size_t t = 0, a = 0; // the first text and attachment spans that end after the candidate
  std::uint32_t last = NO_MESSAGE;
  while (pos < scanEnd) {
    const char* const hit = findAnchor(base + pos, base + scanEnd, anchor);
    if (hit == base + scanEnd) break;
    const std::size_t p = static_cast<std::size_t>(hit - base); // where the anchor's unit starts
    pos = p + 1;
    t = advance(textEnds_.data(), texts, t, p);
    a = advance(attachmentEnds_.data(), attachments, a, p);
    // After the part that holds p, or where p lies between parts (a sender's name before its text, a
    // text kept normalised), the scan goes on at the next part.
    std::size_t partStart, partEnd;
    std::uint32_t owner;
    const bool inText = textStart(t) <= p;
    if (inText) {
      partStart = textStarts_[t];
      partEnd = textEnds_[t];
      owner = static_cast<std::uint32_t>(t);
    } else if (attachmentStart(a) <= p) {
      partStart = attachmentStarts_[a];
      partEnd = attachmentEnds_[a];
      owner = attachmentOwners_[a];
    } else {
      pos = std::max(pos, std::min(textStart(nextText(t)), attachmentStart(nextAttachment(a))));
      continue;
    }
    auto next = [&] {
      return inText ? std::min(textStart(nextText(t + 1)), attachmentStart(nextAttachment(a)))
                    : std::min(textStart(nextText(t)), attachmentStart(nextAttachment(a + 1)));
    };
    if (partEnd - p < tail || senderHit(owner, senderHits)) {
      // No later unit in this part leaves room for the query either.
      pos = std::max(pos, next());
      continue;
    }
    if (p - partStart < anchor.at || !isUnitStart(hit, base + partStart)) continue;
    if (!matchesAt(hit, base + partStart, base + partEnd, query, anchor.at)) continue;
    if (owner != last) out.push_back(owner);
    last = owner;
    pos = std::max(pos, next());
  }
}

void SearchIndex::findInKeys(std::string_view query, const std::vector<char>& senderHits,
                             std::vector<std::uint32_t>& out) const {
  if (keyStarts_.size() < 2) return;
  const Anchor anchor = anchorOf(query, keyCounts_, false);
  if (anchor.none) return;
  const char* const base = keys_.data();
  const std::size_t n = keys_.size(), parts = keyStarts_.size() - 1;
  const std::uint32_t* const ends = keyStarts_.data() + 1; // one past each part's NUL
  auto ownerOf = [&](std::size_t k) {
    return rawKeys_ ? static_cast<std::uint32_t>(k) : keyOwners_[k] & ~ATTACHMENT_PART;
  };
  std::size_t pos = anchor.at, k = 0;
  std::uint32_t last = NO_MESSAGE;
  while (pos < n) {
    const char* const hit = findAnchor(base + pos, base + n, anchor);
    if (hit == base + n) break;
    const std::size_t s = static_cast<std::size_t>(hit - base) - anchor.at;
    pos = s + anchor.at + 1;
    // The bytes first: most candidates fail there, before the part they lie in is looked up.
    if (s + query.size() > n || std::memcmp(base + s, query.data(), query.size()) != 0) continue;
    k = advance(ends, parts, k, s);
    const std::size_t partEnd = ends[k] - 1; // its NUL
    const std::uint32_t owner = ownerOf(k);
    if (s + query.size() > partEnd || senderHit(owner, senderHits)) {
      // Past this part, and past the following ones of messages whose sender is a hit.
      std::size_t next = k + 1;
      while (!senderHits.empty() && next < parts && senderHit(ownerOf(next), senderHits)) ++next;
      pos = keyStarts_[next] + anchor.at;
      continue;
    }
    if (owner != last) out.push_back(owner);
    last = owner;
    pos = ends[k] + anchor.at;
  }
}

std::vector<char> SearchIndex::sendersMatching(std::string_view query) const {
  std::vector<char> hits;
  const std::size_t count = senderStarts_.empty() ? 0 : senderStarts_.size() - 1;
  for (std::size_t s = 0; s < count; ++s) {
    const std::string_view name =
        std::string_view{senderKeys_}.substr(senderStarts_[s], senderStarts_[s + 1] - senderStarts_[s]);
    if (name.find(query) == std::string_view::npos) continue;
    // Sized so that every 16-bit sender, "none" included, indexes it without a test.
    if (hits.empty()) hits.resize(senders16_.empty() ? count : std::size_t{NO_SENDER16} + 1);
    hits[s] = 1;
  }
  return hits;
}

bool SearchIndex::senderHit(std::size_t i, const std::vector<char>& senderHits) const noexcept {
  if (senderHits.empty()) return false;
  if (!senders16_.empty()) return senderHits[senders16_[i]] != 0;
  return !senders32_.empty() && senders32_[i] < senderHits.size() && senderHits[senders32_[i]] != 0;
}

void SearchIndex::find(std::string_view query, std::vector<std::uint32_t>& out) const {
  if (query.empty() || size_ == 0) return;
  if (grams_) {
    hitsFromGrams(query, SIZE_MAX, out);
    return;
  }
  const std::vector<char> senderHits = sendersMatching(query);
  std::vector<std::uint32_t> inPlace, kept;
  findInArena(query, senderHits, inPlace);
  findInKeys(query, senderHits, kept);
  if (senderHits.empty()) {
    out.reserve(out.size() + inPlace.size() + kept.size());
    std::set_union(inPlace.begin(), inPlace.end(), kept.begin(), kept.end(), std::back_inserter(out));
  } else if (!senders16_.empty()) {
    mergeWithSenders(
        inPlace, kept, senders16_, [&](std::uint16_t s) { return senderHits[s] != 0; }, out);
  } else {
    mergeWithSenders(
        inPlace, kept, senders32_, [&](std::uint32_t s) { return s < senderHits.size() && senderHits[s] != 0; }, out);
  }
}

bool SearchIndex::matches(std::size_t i, std::string_view query, const std::vector<char>& senderHits) const {
  PartCursor from;
  return matches(i, query, senderHits, from);
}

namespace {

/// The first k >= from with at(k) >= value, or `count` (`at` never decreases): gallops from `from`, so a
/// walk over ascending values costs about the distance it moves.
template <typename At>
std::size_t gallop(std::size_t from, std::size_t count, std::uint32_t value, At&& at) noexcept {
  if (from >= count || at(from) >= value) return from;
  std::size_t lo = from, step = 1; // at(lo) < value
  while (lo + step < count && at(lo + step) < value) {
    lo += step;
    step *= 2;
  }
  std::size_t hi = std::min(lo + step, count);
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (at(mid) < value ? lo : hi) = mid;
  }
  return hi;
}

} // namespace

bool SearchIndex::matches(std::size_t i, std::string_view query, const std::vector<char>& senderHits,
                          PartCursor& from) const {
  if (senderHit(i, senderHits)) return true;
  if (i < textEnds_.size() && textStarts_[i] < textEnds_[i] &&
      containsInPlace(arena_.substr(textStarts_[i], textEnds_[i] - textStarts_[i]), query)) {
    return true;
  }
  const auto message = static_cast<std::uint32_t>(i);
  from.attachment =
      gallop(from.attachment, attachmentOwners_.size(), message, [&](std::size_t k) { return attachmentOwners_[k]; });
  const std::size_t a = from.attachment;
  if (a < attachmentOwners_.size() && attachmentOwners_[a] == i &&
      containsInPlace(arena_.substr(attachmentStarts_[a], attachmentEnds_[a] - attachmentStarts_[a]), query)) {
    return true;
  }
  auto keyHolds = [&](std::size_t k) {
    const std::string_view part = std::string_view{keys_}.substr(keyStarts_[k], keyStarts_[k + 1] - keyStarts_[k] - 1);
    return part.find(query) != std::string_view::npos;
  };
  if (rawKeys_) return keyHolds(i);
  from.kept =
      gallop(from.kept, keyOwners_.size(), message, [&](std::size_t k) { return keyOwners_[k] & ~ATTACHMENT_PART; });
  for (std::size_t k = from.kept; k < keyOwners_.size() && (keyOwners_[k] & ~ATTACHMENT_PART) == i; ++k) {
    if (keyHolds(k)) return true;
  }
  return false;
}

void SearchIndex::findAmong(std::string_view query, const std::uint32_t* candidates, std::size_t count,
                            std::vector<std::uint32_t>& out) const {
  if (query.empty() || candidates == nullptr || size_ == 0) return;
  std::vector<std::uint32_t> sorted(candidates, candidates + count);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), size_), sorted.end());
  if (sorted.size() > size_ / 16) {
    // Many candidates: one scan of the whole chat is cheaper than a search per message.
    std::vector<std::uint32_t> all;
    find(query, all);
    std::set_intersection(all.begin(), all.end(), sorted.begin(), sorted.end(), std::back_inserter(out));
    return;
  }
  const std::vector<char> senderHits = sendersMatching(query);
  for (const std::uint32_t i : sorted) {
    if (matches(i, query, senderHits)) out.push_back(i);
  }
}

template <typename Part>
void SearchIndex::forEachNormalizedPart(Part&& part) const {
  // Message by message, each message's parts together: text read in place, attachment name read in
  // place, then the parts kept normalised.
  std::string read;
  auto inPlace = [&](std::uint32_t message, std::size_t from, std::size_t to) {
    read.clear();
    for (const char *p = arena_.data() + from, *end = arena_.data() + to; p != end;) {
      const Unit u = unitAt(p, end);
      read.push_back(static_cast<char>(u.c));
      p += u.length;
    }
    part(message, std::string_view{read});
  };
  const std::size_t texts = textEnds_.size(), attachments = attachmentOwners_.size(), kept = keyStarts_.size() - 1;
  std::size_t a = 0, k = 0;
  for (std::uint32_t i = 0; i < size_; ++i) {
    if (i < texts && textStarts_[i] < textEnds_[i]) inPlace(i, textStarts_[i], textEnds_[i]);
    for (; a < attachments && attachmentOwners_[a] == i; ++a) inPlace(i, attachmentStarts_[a], attachmentEnds_[a]);
    for (; k < kept && (rawKeys_ ? k : keyOwners_[k] & ~ATTACHMENT_PART) == i; ++k) {
      part(i, std::string_view{keys_}.substr(keyStarts_[k], keyStarts_[k + 1] - keyStarts_[k] - 1));
    }
  }
}

std::size_t SearchIndex::gramBytesToBuild(detail::GramScratch& scratch) const {
  detail::GramPostings::startCount(scratch, static_cast<std::uint32_t>(size_));
  if (keyStarts_.empty()) return detail::GramPostings::finishCount(scratch);
  forEachNormalizedPart(
      [&](std::uint32_t message, std::string_view part) { detail::GramPostings::count(scratch, message, part); });
  return detail::GramPostings::finishCount(scratch);
}

void SearchIndex::buildGrams(detail::GramScratch& scratch) {
  if (!scratch.counted) gramBytesToBuild(scratch);
  auto grams = std::make_unique<detail::GramPostings>(detail::GramPostings::start(scratch));
  if (!keyStarts_.empty()) {
    forEachNormalizedPart([&](std::uint32_t message, std::string_view part) { grams->fill(scratch, message, part); });
  }
  grams->finish(scratch);
  grams_ = std::move(grams);
}

std::size_t SearchIndex::hits(std::string_view query, std::size_t limit, std::vector<std::uint32_t>& out) const {
  if (query.empty() || size_ == 0) return 0;
  if (grams_) return hitsFromGrams(query, limit, out);
  std::vector<std::uint32_t> all;
  find(query, all);
  out.insert(out.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(limit, all.size())));
  return all.size();
}

std::size_t SearchIndex::hitsFromGrams(std::string_view query, std::size_t limit,
                                       std::vector<std::uint32_t>& out) const {
  using detail::Posting;
  const auto size = static_cast<std::uint32_t>(size_);
  const std::vector<char> senderHits = sendersMatching(query);
  const auto* q = reinterpret_cast<const unsigned char*>(query.data());
  // The postings that narrow the search: the query's one byte or pair (then exact), else its pairs,
  // rarest first (then each candidate is confirmed).
  std::vector<Posting> postings;
  if (query.size() == 1) postings.push_back(grams_->posting(detail::gramKey(q[0])));
  for (std::size_t k = 0; k + 1 < query.size(); ++k)
    postings.push_back(grams_->posting(detail::gramKey(q[k], q[k + 1])));
  std::sort(postings.begin(), postings.end(), [](const Posting& a, const Posting& b) { return a.count < b.count; });
  const bool exact = query.size() <= 2;
  const bool noText = postings.front().kind == Posting::EMPTY;

  std::size_t total = 0;
  auto emit = [&](std::uint32_t id) {
    if (total++ < limit) out.push_back(id);
  };
  if (exact && limit == SIZE_MAX) {
    // Every hit: the posting's ids, with the messages of the senders that are hits merged in.
    const Posting& posting = postings.front();
    const std::size_t before = out.size();
    if (senderHits.empty()) {
      detail::appendPostingIds(posting, size, out);
    } else {
      std::vector<std::uint32_t> texts;
      detail::appendPostingIds(posting, size, texts);
      std::size_t k = 0;
      for (std::uint32_t i = 0; i < size; ++i) {
        const bool inTexts = k < texts.size() && texts[k] == i;
        k += inTexts;
        if (inTexts || senderHit(i, senderHits)) out.push_back(i);
      }
    }
    return out.size() - before;
  }
  if (exact) {
    // The posting is the answer, with the messages whose sender is a hit: the first `limit` of both in
    // order, and the count as the posting's plus the messages of those senders it leaves out.
    const Posting& posting = postings.front();
    detail::PostingWalk walk(posting, size);
    std::uint32_t text = walk.next(), sender = 0;
    auto nextSender = [&] {
      if (senderHits.empty()) return detail::NO_ID;
      while (sender < size && !senderHit(sender, senderHits)) ++sender;
      return sender < size ? sender : detail::NO_ID;
    };
    for (std::size_t listed = 0; listed < limit; ++listed) {
      const std::uint32_t id = std::min(text, nextSender());
      if (id == detail::NO_ID) return listed; // all listed: that is the count
      out.push_back(id);
      if (id == text) text = walk.next();
      if (id == sender) ++sender;
    }
    std::size_t count = posting.count;
    if (!senderHits.empty()) {
      detail::PostingProbe holds(posting, size);
      for (std::uint32_t i = 0; i < size; ++i) count += senderHit(i, senderHits) && !holds.holds(i);
    }
    return count;
  }
  // Messages whose sender is a hit are hits whatever their texts hold: merged in as the text hits come.
  std::uint32_t nextSender = 0;
  auto sendersUpTo = [&](std::uint32_t end) {
    if (senderHits.empty()) return;
    for (; nextSender < end; ++nextSender) {
      if (senderHit(nextSender, senderHits)) emit(nextSender);
    }
  };
  if (!noText) {
    detail::PostingWalk walk(postings.front(), size);
    std::vector<detail::PostingProbe> probes;
    // Three more pairs narrow the candidates about as far as all of them; each probe costs a walk.
    for (std::size_t k = 1; k < postings.size() && k < 4; ++k) probes.emplace_back(postings[k], size);
    const std::vector<char> none;
    PartCursor parts; // candidates ascend: the parts of the next one lie at or after the last one's
    for (std::uint32_t id = walk.next(); id != detail::NO_ID; id = walk.next()) {
      if (id < nextSender) continue; // listed already, through its sender
      bool holds = true;
      for (detail::PostingProbe& probe : probes) holds = holds && probe.holds(id);
      if (!holds || (!exact && !senderHit(id, senderHits) && !matches(id, query, none, parts))) continue;
      sendersUpTo(id);
      emit(id);
      nextSender = id + 1;
    }
  }
  sendersUpTo(size);
  return total;
}

} // namespace charlario
