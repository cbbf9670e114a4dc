// The system notice test with the letters of the text already known (the parser gathers them in a pass
// it makes anyway).
#pragma once

#include <cstdint>
#include <string_view>

namespace charlario::detail {

/// The ASCII letters of `text` as bits (see `letterBit`).
std::uint32_t asciiLettersOf(std::string_view text) noexcept;

/// `isSystemNotice` of `text`, whose ASCII letters are `letters` (a superset does no harm but speed).
bool isSystemNotice(std::string_view text, std::uint32_t letters) noexcept;

} // namespace charlario::detail
