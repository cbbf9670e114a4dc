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

/// Finds the links of one valid UTF-8 text in order. Each kind of start ("scheme://" and "www.") is
/// looked for once and remembered until a search starts past it, so cutting a whole text into links
/// stays linear however the two kinds interleave.
class UrlFinder {
 public:
  explicit UrlFinder(std::string_view text) noexcept : text_(text) {}

  /// The leftmost link that starts at or after byte `from`, running as far as the allowed characters go;
  /// an empty match when there is none. `from` must not decrease from call to call.
  UrlMatch next(std::size_t from) noexcept;

 private:
  struct Candidate {
    std::size_t start = 0;     ///< npos when there is none at or after `searchedFrom`
    std::size_t prefixEnd = 0; ///< just past "://" or "www."
    std::size_t searchedFrom = 0;
    bool known = false;
  };

  std::string_view text_;
  Candidate scheme_, www_;
};

/// The leftmost link in valid UTF-8 `text` that starts at or after byte `from` (see `UrlFinder::next`).
/// Linear in the text.
UrlMatch findUrl(std::string_view text, std::size_t from = 0) noexcept;

} // namespace charlario::detail
