// What the search index needs to know of a text's normal form without building it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace charlario::detail {

/// The letter a character U+00C0..U+00FF (UTF-8 0xC3 `second`) reads as in normal form when that is one
/// ASCII letter (À and á give a, Ñ gives n, Ÿ is not one of them: it is two bytes); 0 for the others
/// (×, ß, Æ, ...) and for a `second` outside 0x80..0xBF.
unsigned char latin1Letter(unsigned char second) noexcept;

/// True when the normal form of `text` is `text` read unit by unit: an ASCII byte lowered, a character
/// with a `latin1Letter` as that letter, any other byte as it is. That holds for texts of ASCII, Latin-1
/// letters with accents, emoji, ¿¡ and the like, whose characters all map to themselves or to one ASCII
/// letter, with no marks to reorder or drop. May say false where it holds after all, never true where not.
bool readsInPlace(std::string_view text) noexcept;

/// The byte length of `normalizeForSearch(text)`, without building it.
std::size_t normalizedLength(std::string_view text) noexcept;

/// Appends `normalizeForSearch(text)` to `out`, leaving its capacity to the caller (who sized it).
void appendNormalized(std::string_view text, std::string& out);

} // namespace charlario::detail
