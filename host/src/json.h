// JSON string literals for text the host hands to the page.
#pragma once

#include <string>
#include <string_view>

namespace charlario::host {

/// Quotes `text` (UTF-8) as a JSON string literal, quotes included, that is also a valid JavaScript string
/// literal: `"` and `\` escaped, C0 controls as \u00XX (\n \r \t by name), U+2028 and U+2029 as \u2028 and
/// \u2029. Invalid UTF-8 becomes U+FFFD, one per maximal invalid subsequence. Empty input gives `""`.
std::string jsonQuote(std::string_view text);

} // namespace charlario::host
