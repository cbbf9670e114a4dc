// Percent-decoding of URI parts, shared by request resolution and the file-drop bridge.
#pragma once

#include <string>
#include <string_view>

namespace charlario::host {

/// The value of one hex digit (0-9, a-f, A-F), or -1 for any other character.
int hexDigitValue(char c) noexcept;

/// `text` with every "%XX" (two hex digits, either case) turned into that byte; a "%" not followed by two hex
/// digits stays as it is. The result is raw bytes: it may hold NUL or invalid UTF-8.
std::string percentDecode(std::string_view text);

} // namespace charlario::host
