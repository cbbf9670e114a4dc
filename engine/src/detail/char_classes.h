// The character classes of the engine's patterns: white space, line terminators, word characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "charlario/text.h"

namespace charlario::detail {

/// LF, CR, U+2028 or U+2029.
constexpr bool isLineTerminator(char32_t c) noexcept {
  return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
}

/// One white-space character: tab, vertical tab, form feed, space, U+00A0, U+FEFF, the Unicode space
/// separators (U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000) or a line terminator.
constexpr bool isWhiteSpace(char32_t c) noexcept {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r'); // tab, LF, VT, FF, CR
  return c == 0x00A0 || c == 0xFEFF || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

/// An ASCII letter, digit or underscore.
constexpr bool isWordChar(char32_t c) noexcept {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

constexpr bool isAsciiDigit(char32_t c) noexcept {
  return c >= U'0' && c <= U'9';
}

using charlario::asciiLower;

/// Byte length of the white space at the start of valid UTF-8 `s`.
std::size_t leadingWhiteSpace(std::string_view s) noexcept;

/// Byte length of the white space at the end of valid UTF-8 `s`.
std::size_t trailingWhiteSpace(std::string_view s) noexcept;

/// True when the byte `b` is ASCII and no white space: a text that starts (or ends) with one needs no
/// decoding to trim that end.
constexpr bool isPlainAsciiByte(char b) noexcept {
  const auto u = static_cast<unsigned char>(b);
  return u < 0x80 && !isWhiteSpace(u);
}

/// `s` without white space at either end.
inline std::string_view trimWhiteSpace(std::string_view s) noexcept {
  if (s.empty() || !isPlainAsciiByte(s.front())) s.remove_prefix(leadingWhiteSpace(s));
  if (s.empty() || !isPlainAsciiByte(s.back())) s.remove_suffix(trailingWhiteSpace(s));
  return s;
}

/// `s` without white space at its end.
inline std::string_view trimEndWhiteSpace(std::string_view s) noexcept {
  if (s.empty() || !isPlainAsciiByte(s.back())) s.remove_suffix(trailingWhiteSpace(s));
  return s;
}

} // namespace charlario::detail
