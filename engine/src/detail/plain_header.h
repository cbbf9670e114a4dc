// The parser's fast path for header lines: reads a header straight from the chat text, numbers
// included, before the line is copied anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "detail/message_date.h"

namespace charlario::detail {

/// What `readLineStart` found.
struct PlainHeader {
  enum class Kind : std::uint8_t {
    Header,    ///< the line is a header as far as its start goes (its body may still hold a line terminator)
    NotHeader, ///< the line is no header
    Unsure     ///< the start holds characters that only the normalised line tells: ask `matchMessageHeader`
  };
  // Sixteen bytes, so that the answer comes back in registers rather than through memory.
  HeaderFields fields;         ///< for Header: what `matchedHeaderFields` reads from its date and time
  std::uint32_t bodyStart = 0; ///< for Header: byte offset of the body from the line's start
  Kind kind = Kind::Unsure;
};
static_assert(sizeof(PlainHeader) == 16);

/// Matches the start of the line that begins at `line` (it ends at the next LF, CR LF or `end`) as
/// `matchMessageHeader` matches its normalised form, without normalising it: ASCII, U+00A0 and U+202F
/// (which normalisation turns into plain spaces) are read as they come; on any other byte of 0x80 or more
/// that the answer depends on, the answer is Unsure. Reads no byte past the body's start.
PlainHeader readLineStart(const char* line, const char* end) noexcept;

} // namespace charlario::detail
