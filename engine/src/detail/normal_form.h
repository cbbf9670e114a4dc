// What the search index needs to know of a text's normal form without building it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace charlario::detail {

/// True when `normalizeForSearch(text)` is `text` with only ASCII A–Z lowered: every other character maps
/// to itself, joins no reordering and is not dropped (ASCII, emoji, ¿¡, ...). May say false for some texts
/// where it holds after all (a combining mark already in order), never true where it does not.
bool readsAsAsciiLowered(std::string_view text) noexcept;

/// The byte length of `normalizeForSearch(text)`, without building it.
std::size_t normalizedLength(std::string_view text) noexcept;

/// Appends `normalizeForSearch(text)` to `out`, leaving its capacity to the caller (who sized it).
void appendNormalized(std::string_view text, std::string& out);

} // namespace charlario::detail
