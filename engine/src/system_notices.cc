// System notices: encryption, security codes, group changes, disappearing messages (Spanish, English).
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detail/chat_parser_parts.h"
#include "detail/fixed_pattern.h"
#include "detail/utf8.h"

namespace charlario::detail {
namespace {

constexpr std::array<std::string_view, 20> NOTICE_SOURCES{
    "cifrad[oa]s? de extremo a extremo",
    "end-to-end encrypted",
    "c[oó]digo de seguridad",
    "security code",
    "cambi[oó] el asunto",
    "changed the subject",
    "cambi[oó] (el [ií]cono|la imagen) (de este grupo|del grupo)",
    "changed (this group's|the group) icon",
    "cre(ó|aste) (el|este) grupo",
    "created (this )?group",
    "añadi(ó|ste) a|te añadió",
    "added you|you added",
    "sali(ó|ste) del grupo",
    "left the group",
    "elimin(ó|aste) a .+ del grupo",
    "removed .+ from the group",
    "mensajes temporales",
    "disappearing messages",
    "ahora es admin",
    "se uni(ó|eron) mediante el enlace",
};

/// How many of the patterns hold `.+`, the only item whose matching keeps a memo.
constexpr std::size_t rememberingPatterns() {
  std::size_t n = 0;
  for (const std::string_view source : NOTICE_SOURCES) n += source.find(".+") != std::string_view::npos;
  return n;
}

const std::vector<detail::FixedPattern>& noticePatterns() {
  static const std::vector<detail::FixedPattern> PATTERNS(NOTICE_SOURCES.begin(), NOTICE_SOURCES.end());
  return PATTERNS;
}

// The patterns a match can start with, by its first and by its second byte, capitals included (Latin-1
// capitals share their lead byte with the small letters). A position is tried only for the patterns both
// bytes allow, which leaves few positions of a text and few patterns at each.
struct StartTable {
  std::uint32_t byFirst[256] = {};
  std::uint32_t bySecond[256] = {};
  /// By the third byte of a match, tested only where the first two allow a pattern: the first two let
  /// through many common words ("co", "se", "el"), and trying the pattern there cost more.
  std::uint32_t byThird[256] = {};
  /// The patterns whose required letters a text holds, looked up by nine bits of its letters at a time
  /// (27 bits in all): three look-ups instead of a test per pattern, for every message of a chat.
  static constexpr int LETTER_CHUNK = 9;
  std::uint32_t byLetters[3][1 << LETTER_CHUNK] = {};
  /// Where each pattern keeps its memo: its own slot for the few that remember, else a shared one.
  static constexpr std::size_t MEMO_SLOTS = 1 + rememberingPatterns();
  std::uint8_t memoSlot[NOTICE_SOURCES.size()] = {};

  StartTable() {
    const auto& patterns = noticePatterns();
    for (std::uint32_t chunk = 0; chunk < 3; ++chunk) {
      for (std::uint32_t held = 0; held < (1u << LETTER_CHUNK); ++held) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
          const std::uint32_t needed =
              (patterns[i].requiredLetters() >> (chunk * LETTER_CHUNK)) & ((1u << LETTER_CHUNK) - 1);
          if ((needed & ~held) == 0) byLetters[chunk][held] |= 1u << i;
        }
      }
    }
    std::uint8_t slots = 1; // slot 0 is shared by the patterns that keep nothing
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (patterns[i].remembers()) memoSlot[i] = slots++; // as many as MEMO_SLOTS counts
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      const auto pairs = patterns[i].leadingPairs();
      // Every notice starts with two plain characters; a pattern that did not would be tried everywhere.
      if (pairs.empty()) {
        for (std::uint32_t& m : byFirst) m |= 1u << i;
        for (std::uint32_t& m : bySecond) m |= 1u << i;
      }
      for (const auto& [first, second] : pairs) {
        std::string a, b;
        detail::appendUtf8(a, first);
        detail::appendUtf8(b, second);
        add(byFirst, static_cast<unsigned char>(a[0]), i);
        add(bySecond, static_cast<unsigned char>(b[0]), i);
      }
      const auto triples = patterns[i].leadingTriples();
      if (triples.empty()) {
        for (std::uint32_t& m : byThird) m |= 1u << i;
      }
      for (const std::u32string& triple : triples) {
        // The third byte of the match, whatever the lengths of its characters: a capital has the length
        // of its small letter, and a Latin-1 capital's second byte is the small one's less 0x20.
        std::string bytes;
        for (const char32_t c : triple) detail::appendUtf8(bytes, c);
        const auto third = static_cast<unsigned char>(bytes[2]);
        add(byThird, third, i);
        const bool latinSmallSecondByte =
            third >= 0xA0 && third <= 0xBE && static_cast<unsigned char>(bytes[1]) == 0xC3;
        if (latinSmallSecondByte) byThird[third - 0x20] |= 1u << i;
      }
    }
    packStartBits();
  }

  /// The three tables above in one word a byte (first at bit 0, second at `SECOND`, third at `THIRD`): the
  /// scan reads one word for each byte of a text, and each word serves three positions.
  static constexpr int SECOND = 20, THIRD = 40;
  std::uint64_t startBits[256] = {};
  static_assert(NOTICE_SOURCES.size() <= SECOND, "a pattern's bit in each of the three tables");

  void packStartBits() {
    for (int b = 0; b < 256; ++b) {
      startBits[b] =
          std::uint64_t{byFirst[b]} | std::uint64_t{bySecond[b]} << SECOND | std::uint64_t{byThird[b]} << THIRD;
    }
  }

  static void add(std::uint32_t (&table)[256], unsigned char b, std::size_t pattern) {
    table[b] |= 1u << pattern;
    if (b >= 'a' && b <= 'z') table[b - 32] |= 1u << pattern;
  }
};

const StartTable& startTable() {
  static const StartTable TABLE;
  return TABLE;
}

} // namespace

std::uint32_t asciiLettersOf(std::string_view text) noexcept {
  std::uint32_t letters = 0;
  for (const char c : text) letters |= detail::letterBit(static_cast<unsigned char>(c));
  return letters;
}

bool isSystemNotice(std::string_view text) noexcept {
  return isSystemNotice(text, asciiLettersOf(text));
}

bool isSystemNotice(std::string_view text, std::uint32_t letters) noexcept {
  const StartTable& table = startTable();
  // Only the patterns whose every letter the text holds can match; in most texts none is left.
  constexpr std::uint32_t CHUNK_MASK = (1u << StartTable::LETTER_CHUNK) - 1;
  const std::uint32_t candidates = table.byLetters[0][letters & CHUNK_MASK] &
                                   table.byLetters[1][(letters >> StartTable::LETTER_CHUNK) & CHUNK_MASK] &
                                   table.byLetters[2][(letters >> (2 * StartTable::LETTER_CHUNK)) & CHUNK_MASK];
  if (candidates == 0) return false;
  const auto& patterns = noticePatterns();
  // A memo for each pattern that keeps one: clearing one for all twenty cost more than the scan.
  std::array<detail::FixedPattern::Memo, StartTable::MEMO_SLOTS> memos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Tries the patterns of `mask` at `pos`, in order.
  auto matchAt = [&](std::size_t pos, std::uint32_t mask) {
    while (mask != 0) {
      const int i = std::countr_zero(mask);
      mask &= mask - 1;
      if (patterns[i].matchesAt(text, pos, memos[table.memoSlot[i]])) return true;
    }
    return false;
  };
  // Where a match can start, by the byte there and the two after it; positions are tried in order.
  auto maskAt = [&](std::size_t pos) {
    return static_cast<std::uint32_t>(table.startBits[bytes[pos]] &
                                      table.startBits[bytes[pos + 1]] >> StartTable::SECOND &
                                      table.startBits[bytes[pos + 2]] >> StartTable::THIRD & candidates);
  };
  std::size_t pos = 0;
  if (size >= 3) {
    // Eight positions a step, their masks gathered without a branch (the bytes' words carried over from one
    // position to the next); a step that lets a pattern through is tried position by position.
    const std::size_t starts = size - 2; // positions with three bytes
    std::uint64_t first = table.startBits[bytes[0]], second = table.startBits[bytes[1]];
    for (; pos + 8 <= starts; pos += 8) {
      std::uint64_t any = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        const std::uint64_t third = table.startBits[bytes[pos + k + 2]];
        any |= first & second >> StartTable::SECOND & third >> StartTable::THIRD;
        first = second;
        second = third;
      }
      if ((any & candidates) == 0) continue;
      for (std::size_t k = 0; k < 8; ++k) {
        if (const std::uint32_t mask = maskAt(pos + k); mask != 0 && matchAt(pos + k, mask)) return true;
      }
    }
    for (; pos < starts; ++pos) {
      if (const std::uint32_t mask = maskAt(pos); mask != 0 && matchAt(pos, mask)) return true;
    }
  }
  // The last two bytes: the first of them (when there are two) by its byte and the next; the last byte
  // alone can start nothing, as every notice is longer than one character.
  if (pos + 1 < size) {
    const auto mask = static_cast<std::uint32_t>(table.startBits[bytes[pos]] &
                                                 table.startBits[bytes[pos + 1]] >> StartTable::SECOND & candidates);
    if (mask != 0 && matchAt(pos, mask)) return true;
  }
  return false;
}

} // namespace charlario::detail
