// Copying the lines of a chat text into the parser's arena, normalised and checked in the same pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace charlario::detail {

/// What normalisation does with one character of two or more bytes.
struct SequenceStep {
  enum class Action : std::uint8_t { Keep, Space, Drop };
  std::uint32_t length = 1;     ///< bytes of the character, or of the malformed run that reads as U+FFFD
  Action action = Action::Keep; ///< U+00A0 and U+202F become a space, the invisible marks go
  bool malformed = false;       ///< the bytes are not valid UTF-8 (a U+FFFD written in the text is valid)
  bool lineTerminator = false;  ///< U+2028 or U+2029
};

/// The step for the character whose first byte, 0x80 or more, is `p[0]`; `available` (at least 1) bytes
/// may be read from `p`.
SequenceStep sequenceStepAt(const unsigned char* p, std::size_t available) noexcept;

/// How many bytes past its copy `copyNormalizedLine` may overwrite when it writes to another buffer.
inline constexpr std::size_t COPY_SLACK = 16;

/// The result of copying one line.
struct CopiedLine {
  const char* contentEnd = nullptr; ///< end of the line's content in the source: at its LF, at the CR of
                                    ///< its CR LF, or at the end of the text; when `malformed`, the start
                                    ///< of the malformed sequence
  const char* next = nullptr;       ///< start of the next line; nullptr when the line ends the text (or
                                    ///< when `malformed`)
  char* out = nullptr;              ///< end of the normalised copy (when `malformed`, of the copy so far)
  bool lineTerminator = false;      ///< the content (so far) holds a lone CR, U+2028 or U+2029
  bool malformed = false;           ///< (when validating) the line is not valid UTF-8
};

/// Copies the line that starts at `from` (it ends at the next LF, or at `end`) to `out`, normalised: the
/// invisible marks deleted, U+00A0 and U+202F turned into spaces. The copy is never longer than the
/// source. It may go over the text it reads: with `out` at or before `from` in the same block, no byte
/// is written that is still to be read, nor any past `end`. Written to another buffer, up to `COPY_SLACK`
/// bytes past the copy's end may be overwritten. With `validate`, stops at the first malformed sequence:
/// the copy up to it is made, and a second call from there (on the repaired text) finishes the line;
/// without it, the text must be valid UTF-8. Runs of ASCII go a block of 8 or 16 bytes a step.
CopiedLine copyNormalizedLine(const char* from, const char* end, char* out, bool validate) noexcept;

} // namespace charlario::detail
