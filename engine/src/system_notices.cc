// System notices: encryption, security codes, group changes, disappearing messages (Spanish, English).
#include <array>
#include <bit>
#include <cstdint>

#include "charlario/chat_parser.h"
#include "detail/fixed_pattern.h"

namespace charlario {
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

// For each byte, the patterns a match can start with; one pass over the text then tries only those.
struct StartTable {
  std::uint32_t masks[256] = {};
  StartTable() {
    const auto& patterns = noticePatterns();
    for (unsigned b = 0; b < 256; ++b) {
      for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].canStartWith(static_cast<unsigned char>(b))) masks[b] |= 1u << i;
      }
    }
  }
};

} // namespace

bool isSystemNotice(std::string_view text) noexcept {
  static const StartTable table;
  const auto& patterns = noticePatterns();
  std::array<detail::FixedPattern::Memo, 20> memos{};
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    std::uint32_t mask = table.masks[static_cast<unsigned char>(text[pos])];
    while (mask != 0) {
      const int i = std::countr_zero(mask);
      mask &= mask - 1;
      if (patterns[i].matchesAt(text, pos, memos[i])) return true;
    }
  }
  return false;
}

} // namespace charlario
