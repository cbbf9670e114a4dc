// The contact card reader's inner operations: quoted-printable, escapes, structured values, phone
// labels and structured names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace charlario::detail {

/// "=XX" (two hex digits, any case) becomes that byte; every other byte stays as it is; the bytes are then
/// read as UTF-8, malformed sequences as U+FFFD.
std::string decodeQuotedPrintable(std::string_view value);

/// "\n" and "\N" become LF; "\,", "\;" and "\\" become the second character; any other backslash stays.
std::string unescapeVCardText(std::string_view value);

/// The components of a structured value, split at every ";" that is not escaped by a backslash; escape
/// pairs stay in their component. Views point into `value`; never empty.
std::vector<std::string_view> splitStructured(std::string_view value);

/// The Spanish label of a phone line by its parameters; nothing when none applies.
std::optional<std::string_view> phoneLabel(const std::vector<std::string_view>& parameters) noexcept;

/// The name of a raw N value: given, additional and family name, the empty ones left out, joined by spaces.
std::string nameFromStructured(std::string_view structuredName);

} // namespace charlario::detail
