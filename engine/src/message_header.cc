// Line normalisation and the two header layouts: "[date, time] body" and "date, time - body".
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "detail/char_classes.h"
#include "detail/chat_parser_parts.h"
#include "detail/line_copy.h"
#include "detail/utf8.h"

namespace charlario::detail {
namespace {

constexpr std::size_t npos = std::string_view::npos;

/// Byte length of the white-space character at `pos`; 0 when there is none.
std::size_t whiteSpaceAt(std::string_view s, std::size_t pos) noexcept {
  if (pos >= s.size()) return 0;
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return detail::isWhiteSpace(b) ? 1 : 0;
  const detail::Decoded d = detail::decodeUtf8(s, pos);
  return detail::isWhiteSpace(d.cp) ? d.len : 0;
}

std::size_t skipWhiteSpace(std::string_view s, std::size_t pos) noexcept {
  while (std::size_t n = whiteSpaceAt(s, pos)) pos += n;
  return pos;
}

/// End of a run of `min` to `max` ASCII digits at `pos`; npos when the run is shorter or longer.
std::size_t digits(std::string_view s, std::size_t pos, std::size_t min, std::size_t max) noexcept {
  std::size_t end = pos;
  while (end < s.size() && detail::isAsciiDigit(static_cast<unsigned char>(s[end]))) ++end;
  const std::size_t n = end - pos;
  return n >= min && n <= max ? end : npos;
}

bool isDateSeparator(std::string_view s, std::size_t pos) noexcept {
  return pos < s.size() && (s[pos] == '.' || s[pos] == '/' || s[pos] == '-');
}

bool isAsciiCi(std::string_view s, std::size_t pos, char lower) noexcept {
  return pos < s.size() && detail::asciiLower(s[pos]) == lower;
}

/// Date "d.d.d" with 1-4, 1-2 and 1-4 digits and any of ". / -" between them; end or npos.
std::size_t matchDate(std::string_view s, std::size_t pos) noexcept {
  pos = digits(s, pos, 1, 4);
  if (pos == npos || !isDateSeparator(s, pos)) return npos;
  pos = digits(s, pos + 1, 1, 2);
  if (pos == npos || !isDateSeparator(s, pos)) return npos;
  return digits(s, pos + 1, 1, 4);
}

/// Time "h:mm", optional ":ss", optional day half ("a", "p" with optional dots, spaces and "m").
/// Every optional part, once present, leaves no other way to match, so the greedy reading is the match.
std::size_t matchTime(std::string_view s, std::size_t pos) noexcept {
  pos = digits(s, pos, 1, 2);
  if (pos == npos || pos >= s.size() || s[pos] != ':') return npos;
  pos = digits(s, pos + 1, 2, 2);
  if (pos == npos) return npos;
  if (pos < s.size() && s[pos] == ':') {
    const std::size_t secs = digits(s, pos + 1, 2, 2);
    if (secs != npos) pos = secs;
  }
  std::size_t k = pos + whiteSpaceAt(s, pos);
  if (!isAsciiCi(s, k, 'a') && !isAsciiCi(s, k, 'p')) k = pos; // the optional space alone cannot help
  if (isAsciiCi(s, k, 'a') || isAsciiCi(s, k, 'p')) {
    ++k;
    if (k < s.size() && s[k] == '.') ++k;
    k += whiteSpaceAt(s, k);
    if (isAsciiCi(s, k, 'm')) {
      ++k;
      if (k < s.size() && s[k] == '.') ++k;
      return k;
    }
  }
  return pos;
}

/// True when `s` holds a line terminator other than LF (lines never hold LF).
bool holdsLineTerminator(std::string_view s) noexcept {
  if (std::memchr(s.data(), '\r', s.size()) != nullptr) return true;
  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
  for (std::size_t i = s.find('\xE2'); i != npos; i = s.find('\xE2', i + 1)) {
    if (i + 2 < s.size() && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) return true;
  }
  return false;
}

} // namespace

std::size_t normalizeLineInPlace(char* line, std::size_t length, bool validate) noexcept {
  const std::string_view view{line, length};
  const auto* p = reinterpret_cast<const unsigned char*>(line);
  std::size_t r = 0, w = 0; // read and write positions: the normal form is never longer, so w <= r
  while (r < length) {
    std::size_t j = r;
    while (j < length) {
      j = skipAsciiBlocks(view, j);
      if (j >= length || p[j] >= 0x80) break;
      ++j;
    }
    if (w != r) std::memmove(line + w, line + r, j - r);
    w += j - r;
    r = j;
    if (r >= length) break;
    const SequenceStep step = sequenceStepAt(p + r, length - r);
    if (validate && step.malformed) return npos;
    if (step.action == SequenceStep::Action::Space) {
      line[w++] = ' ';
    } else if (step.action == SequenceStep::Action::Keep) {
      if (w != r) std::memmove(line + w, line + r, step.length);
      w += step.length;
    }
    r += step.length;
  }
  return w;
}

void normalizeLine(std::string_view line, std::string& out) {
  const std::size_t start = out.size();
  out.append(line);
  out.resize(start + normalizeLineInPlace(out.data() + start, line.size(), false));
}

std::optional<MessageHeader> matchMessageHeader(std::string_view line, bool mayHoldLineTerminator) noexcept {
  if (line.empty()) return std::nullopt;
  const bool bracket = line[0] == '[';
  // Every header opens with "[" or a digit: most other lines are turned away by their first byte.
  if (!bracket && !isAsciiDigit(static_cast<unsigned char>(line[0]))) return std::nullopt;
  const std::size_t dateStart = bracket ? 1 : 0;
  const std::size_t dateEnd = matchDate(line, dateStart);
  if (dateEnd == npos) return std::nullopt;
  std::size_t pos = dateEnd;
  if (pos < line.size() && line[pos] == ',') ++pos;
  const std::size_t timeStart = skipWhiteSpace(line, pos);
  if (timeStart == pos) return std::nullopt;
  const std::size_t timeEnd = matchTime(line, timeStart);
  if (timeEnd == npos) return std::nullopt;

  std::size_t bodyStart;
  if (bracket) {
    if (timeEnd >= line.size() || line[timeEnd] != ']') return std::nullopt;
    bodyStart = timeEnd + 1 + whiteSpaceAt(line, timeEnd + 1);
  } else {
    const std::size_t dash = skipWhiteSpace(line, timeEnd);
    if (dash == timeEnd || dash >= line.size()) return std::nullopt;
    std::size_t afterDash;
    if (line[dash] == '-') {
      afterDash = dash + 1;
    } else if (line.compare(dash, 3, "\xE2\x80\x93") == 0 || line.compare(dash, 3, "\xE2\x80\x94") == 0) {
      afterDash = dash + 3; // en dash, em dash
    } else {
      return std::nullopt;
    }
    bodyStart = skipWhiteSpace(line, afterDash);
    if (bodyStart == afterDash) return std::nullopt;
  }
  const std::string_view body = line.substr(bodyStart);
  // The body runs to the end of the line without crossing a line terminator (one in the white space of
  // the time does no harm).
  if (mayHoldLineTerminator && holdsLineTerminator(body)) return std::nullopt;
  return MessageHeader{line.substr(dateStart, dateEnd - dateStart), line.substr(timeStart, timeEnd - timeStart), body};
}

} // namespace charlario::detail
