// Text helpers the engine shares with the host: UTF-8 repair, JSON string literals, ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace charlario {

/// ASCII lower case of one byte; every other byte (bytes of multi-byte UTF-8 sequences included) unchanged.
constexpr char asciiLower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

/// `s` with every malformed UTF-8 sequence replaced by U+FFFD, one per maximal subpart as the WHATWG decoder
/// (TextDecoder) reads it; a valid text comes back unchanged, an empty one empty.
std::string sanitizeUtf8(std::string_view s);

/// Appends `s`, valid UTF-8 (outside text goes through `sanitizeUtf8` first), to `out` as a JSON string literal:
/// quotes, backslashes and control characters escaped, everything else as it is.
void appendJsonString(std::string& out, std::string_view s);

} // namespace charlario
