// Lossy UTF-8 validation shared by the percent-decoder and the JSON quoting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace charlario::host::detail {

/// The length in bytes of the well-formed UTF-8 sequence starting at `text[at]` (1 to 4), or 0 when the bytes
/// there do not start one. Overlong forms, surrogates and values above U+10FFFF are not well formed.
std::size_t validSequenceLength(std::string_view text, std::size_t at) noexcept;

/// The length of the maximal subpart of an ill-formed sequence at `text[at]` (at least 1): the bytes that one
/// U+FFFD replaces, as the Unicode standard's "substitution of maximal subparts" counts them.
std::size_t invalidSubpartLength(std::string_view text, std::size_t at) noexcept;

/// `text` with every maximal ill-formed subsequence replaced by U+FFFD (EF BF BD).
std::string toValidUtf8(std::string_view text);

} // namespace charlario::host::detail
