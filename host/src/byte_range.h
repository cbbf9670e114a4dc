// The single byte range of an HTTP Range header, as the file-drop bridge answers it.
#pragma once

#include <cstdint>
#include <string_view>

namespace charlario::host {

enum class RangeKind {
  whole,         ///< no Range header, or one the server ignores (bad syntax, other unit, several ranges)
  satisfiable,   ///< answer 206 with `first`..`last`
  unsatisfiable, ///< answer 416 with "Content-Range: bytes */size"
};

struct RangeRequest {
  RangeKind kind = RangeKind::whole;
  std::uint64_t first = 0; ///< first byte, inclusive
  std::uint64_t last = 0;  ///< last byte, inclusive; never at or beyond the size
};

/// Reads a Range header value for a representation of `size` bytes: "bytes=a-b", "bytes=a-" and the suffix
/// form "bytes=-n" (unit case-insensitive, blanks around the range allowed). A last position at or beyond the
/// end is clipped to the end; a first position at or beyond the end, a zero-length suffix, or any range of an
/// empty file is unsatisfiable. Bad syntax, a last position before the first, another unit or a list of several
/// ranges give `whole`. An empty header gives `whole`.
RangeRequest parseRangeHeader(std::string_view header, std::uint64_t size) noexcept;

} // namespace charlario::host
