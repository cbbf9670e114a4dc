// System notices: encryption, security codes, group changes, disappearing messages (Spanish, English).
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "detail/chat_parser_parts.h"
#include "detail/fixed_pattern.h"
#include "detail/utf8.h"

namespace charlario::detail {
namespace {

const std::array<detail::FixedPattern, 20>& noticePatterns() {
  static const std::array<detail::FixedPattern, 20> patterns{
      detail::FixedPattern{"cifrad[oa]s? de extremo a extremo"},
      detail::FixedPattern{"end-to-end encrypted"},
      detail::FixedPattern{"c[oó]digo de seguridad"},
      detail::FixedPattern{"security code"},
      detail::FixedPattern{"cambi[oó] el asunto"},
      detail::FixedPattern{"changed the subject"},
      detail::FixedPattern{"cambi[oó] (el [ií]cono|la imagen) (de este grupo|del grupo)"},
      detail::FixedPattern{"changed (this group's|the group) icon"},
      detail::FixedPattern{"cre(ó|aste) (el|este) grupo"},
      detail::FixedPattern{"created (this )?group"},
      detail::FixedPattern{"añadi(ó|ste) a|te añadió"},
      detail::FixedPattern{"added you|you added"},
      detail::FixedPattern{"sali(ó|ste) del grupo"},
      detail::FixedPattern{"left the group"},
      detail::FixedPattern{"elimin(ó|aste) a .+ del grupo"},
      detail::FixedPattern{"removed .+ from the group"},
      detail::FixedPattern{"mensajes temporales"},
      detail::FixedPattern{"disappearing messages"},
      detail::FixedPattern{"ahora es admin"},
      detail::FixedPattern{"se uni(ó|eron) mediante el enlace"},
  };
  return patterns;
}

// The patterns a match can start with, by its first and by its second byte, capitals included (Latin-1
// capitals share their lead byte with the small letters). A position is tried only for the patterns both
// bytes allow, which leaves few positions of a text and few patterns at each.
struct StartTable {
  std::uint32_t byFirst[256] = {};
  std::uint32_t bySecond[256] = {};
  /// The patterns whose required letters a text holds, looked up by nine bits of its letters at a time
  /// (27 bits in all): three look-ups instead of a test per pattern, for every message of a chat.
  static constexpr int LETTER_CHUNK = 9;
  std::uint32_t byLetters[3][1 << LETTER_CHUNK] = {};

  StartTable() {
    const auto& patterns = noticePatterns();
    for (std::uint32_t chunk = 0; chunk < 3; ++chunk) {
      for (std::uint32_t held = 0; held < (1u << LETTER_CHUNK); ++held) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
          const std::uint32_t needed = (patterns[i].requiredLetters() >> (chunk * LETTER_CHUNK)) & ((1u << LETTER_CHUNK) - 1);
          if ((needed & ~held) == 0) byLetters[chunk][held] |= 1u << i;
        }
      }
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
    }
  }

  static void add(std::uint32_t (&table)[256], unsigned char b, std::size_t pattern) {
    table[b] |= 1u << pattern;
    if (b >= 'a' && b <= 'z') table[b - 32] |= 1u << pattern;
  }
};

const StartTable& startTable() {
  static const StartTable table;
  return table;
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
  // Made only when a pattern is tried at all (rarely): clearing them for every text cost more than the
  // scan.
  std::optional<std::array<detail::FixedPattern::Memo, 20>> memos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // The last byte alone can start nothing: every notice is longer than one character.
  for (std::size_t pos = 0; pos + 1 < text.size(); ++pos) {
    // Both bytes are looked up before the one test: first bytes alone pass often enough ("c", "d", "e")
    // for a test on them to be mispredicted.
    std::uint32_t mask = table.byFirst[bytes[pos]] & table.bySecond[bytes[pos + 1]] & candidates;
    while (mask != 0) {
      const int i = std::countr_zero(mask);
      mask &= mask - 1;
      if (!memos) memos.emplace();
      if (patterns[i].matchesAt(text, pos, (*memos)[i])) return true;
    }
  }
  return false;
}

} // namespace charlario::detail
