// The link pattern: "http://", "https://" or "www." (any case) followed by at least one character that
// is not white space, "<", ">" or '"'.
#pragma once

#include <cstddef>
#include <string_view>

namespace charlario::detail {

struct UrlMatch {
  std::size_t start = 0; ///< byte offset of the match
  std::size_t end = 0;   ///< byte offset just past it; start == end means no match
  explicit operator bool() const noexcept { return end > start; }
};

/// Finds the leftmost link in valid UTF-8 `text` that starts at or after byte `from`. The match runs as
/// far as the allowed characters go. An empty match when there is none. Linear in the text.
UrlMatch findUrl(std::string_view text, std::size_t from = 0) noexcept;

} // namespace charlario::detail
