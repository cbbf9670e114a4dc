// UTF-8 decoding and encoding shared by the engine's matchers and its bulk outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "charlario/text.h"

namespace charlario::detail {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Decoded {
  char32_t cp;       ///< the code point, U+FFFD for a malformed sequence
  std::uint32_t len; ///< bytes consumed, at least 1
};

/// Decodes the code point at `s[i]` (i < s.size()). A malformed sequence yields U+FFFD and consumes its
/// maximal subpart, as the WHATWG decoder (TextDecoder) does, so both sides agree on every byte string.
Decoded decodeUtf8(std::string_view s, std::size_t i) noexcept;

/// Decodes the code point that ends just before `s[i]` (0 < i <= s.size()). Never reads at or past `i`
/// nor before `s`; on malformed UTF-8 the last byte alone reads as U+FFFD, so walking back stays in bounds.
Decoded decodeUtf8Before(std::string_view s, std::size_t i) noexcept;

/// Skips whole eight-byte blocks of ASCII from `i` on and returns where the first block holding a byte
/// of 0x80 or more (or the tail shorter than eight bytes) starts: a fast way over plain text.
inline std::size_t skipAsciiBlocks(std::string_view s, std::size_t i) noexcept {
  // Two words a step: chat text is mostly ASCII, and the test of both costs one branch.
  while (i + 16 <= s.size()) {
    std::uint64_t a, b;
    std::memcpy(&a, s.data() + i, 8);
    std::memcpy(&b, s.data() + i + 8, 8);
    if (((a | b) & 0x8080808080808080ull) != 0) break;
    i += 16;
  }
  while (i + 8 <= s.size()) {
    std::uint64_t block;
    std::memcpy(&block, s.data() + i, 8);
    if ((block & 0x8080808080808080ull) != 0) break;
    i += 8;
  }
  return i;
}

/// True when `s` is well-formed UTF-8.
bool isValidUtf8(std::string_view s) noexcept;

using charlario::sanitizeUtf8;

/// The bytes of `sanitizeUtf8(s)` written to `out` (when not null; it must have room for them), without a
/// string: returns their count, so a first call with null sizes the buffer.
std::uint64_t repairUtf8(std::string_view s, char* out) noexcept;

/// Appends the UTF-8 form of `cp` to `out`.
void appendUtf8(std::string& out, char32_t cp);

/// Number of UTF-16 code units that valid UTF-8 `s` takes in a JS string.
std::size_t countUtf16Units(std::string_view s) noexcept;

/// Turns ascending byte offsets into valid UTF-8 `text` into UTF-16 positions (what JS strings index)
/// with one forward scan; offsets must not decrease from call to call.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) noexcept : text_(text) {}

  std::uint32_t at(std::size_t byte) noexcept {
    units_ += countUtf16Units(text_.substr(byte_, byte - byte_));
    byte_ = byte;
    return static_cast<std::uint32_t>(units_);
  }

  /// The position of `p`, a pointer into the text.
  std::uint32_t at(const char* p) noexcept { return at(static_cast<std::size_t>(p - text_.data())); }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::size_t units_ = 0;
};

} // namespace charlario::detail
