// The chat parser's inner operations: line normalisation, header matching, clocks and dates, notices and
// attachments. The parser is built from them; tests and tools reach them here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"

namespace charlario::detail {

/// Deletes from valid UTF-8 `line` the invisible marks (U+200B, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069,
/// U+FEFF) and turns U+00A0 and U+202F into plain spaces. Appends the result to `out`.
void normalizeLine(std::string_view line, std::string& out);

/// `normalizeLine` of the `length` bytes at `line`, written over them (the normal form is never longer);
/// returns its length. With `validate`, returns npos instead when the bytes are not valid UTF-8; without
/// it they must be.
std::size_t normalizeLineInPlace(char* line, std::size_t length, bool validate) noexcept;

struct MessageHeader {
  std::string_view date; ///< date text of the header
  std::string_view time; ///< time text of the header
  std::string_view body; ///< the rest of the line
};

/// Matches one normalised line against the bracketed header, then the dash header. Views point into
/// `line`. Nothing when the line is no header. A caller that knows the line holds no CR, U+2028 or
/// U+2029 passes false for `mayHoldLineTerminator`, which spares the scan of the body for them.
std::optional<MessageHeader> matchMessageHeader(std::string_view line, bool mayHoldLineTerminator = true) noexcept;

struct Clock {
  int hh = 0, mm = 0, ss = 0;
};

/// Reads a time text ("10:15", "1:05 PM", "12:00 a. m."); 00:00:00 when it cannot.
Clock parseClock(std::string_view time) noexcept;

struct CivilTime {
  int year = 0, month = 0, day = 0, hh = 0, mm = 0, ss = 0; ///< month 1-12 when in range; may overflow
};

/// The header fields of a date and a time text under `order`, before calendar carry-over.
CivilTime parseMessageFields(std::string_view date, std::string_view time, DateOrder order) noexcept;

/// The instant of a date and time text under `order`, read as local time with calendar carry-over.
std::int64_t parseMessageDate(std::string_view date, std::string_view time, DateOrder order);

struct DetectedOrder {
  DateOrder order = DateOrder::DMY;
  bool ambiguous = true;
};

/// Finds the day/month order of the given header dates and times (parallel lists, in file order).
DetectedOrder detectDateOrder(const std::vector<std::string_view>& dates, const std::vector<std::string_view>& times);

/// True when one of the system notice phrases occurs in `text`.
bool isSystemNotice(std::string_view text) noexcept;

/// The letters of `text` as `FixedPattern::requiredLetters` counts them (see `letterBit`).
std::uint32_t asciiLettersOf(std::string_view text) noexcept;

/// `isSystemNotice` of `text`, whose letters are `letters` (the parser gathers them in a pass it makes
/// anyway; a superset does no harm but to speed).
bool isSystemNotice(std::string_view text, std::uint32_t letters) noexcept;

struct Attachment {
  std::string_view fileName; ///< a part of the text that `extractAttachment` was given
  std::string text;          ///< the message text without the attachment reference, trimmed
};

/// Finds an attachment reference (the "<adjunto: name>" tag or the "name (archivo adjunto)" line).
std::optional<Attachment> extractAttachment(std::string_view text);

/// The message type of an attachment by its file name: extension first, then name hints, else Doc.
MessageType classifyAttachment(std::string_view fileName) noexcept;

} // namespace charlario::detail
