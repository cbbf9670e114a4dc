// Trimming by the engine's white-space set.
#include "detail/char_classes.h"

#include "detail/utf8.h"

namespace charlario::detail {

// Counts the bytes of the white-space prefix by decoding one code point at a time from the start,
// stopping at the first other one; an empty string gives 0.
std::size_t leadingWhiteSpace(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = decodeUtf8(s, i);
    if (!isWhiteSpace(d.cp)) break;
    i += d.len;
  }
  return i;
}

// Does the same from the end, decoding backwards, and returns the trailing run's length in bytes,
// counting a multi-byte white-space character whole.
std::size_t trailingWhiteSpace(std::string_view s) noexcept {
  std::size_t end = s.size();
  while (end > 0) {
    const Decoded d = decodeUtf8Before(s, end);
    if (!isWhiteSpace(d.cp)) break;
    end -= d.len;
  }
  return s.size() - end;
}

} // namespace charlario::detail
