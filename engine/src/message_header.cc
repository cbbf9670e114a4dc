// Line normalisation and the two header layouts: "[date, time] body" and "date, time - body".
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "detail/char_classes.h"
#include "detail/chat_parser_parts.h"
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

/// Writes the normal form of valid UTF-8 `line` at `out`, which has room for `line.size()` bytes, and
/// returns the end of what it wrote.
char* normalizeLineInto(std::string_view line, char* out) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    // Everything to change starts with C2, E2 or EF; copy the runs between them whole.
    std::size_t j = i;
    while (j < n) {
      j = detail::skipAsciiBlocks(line, j);
      if (j >= n) break;
      const unsigned char b = p[j];
      if (b == 0xC2 || b == 0xE2 || b == 0xEF) break;
      ++j;
    }
    std::memcpy(out, line.data() + i, j - i);
    out += j - i;
    if (j >= n) break;
    // The text is valid UTF-8, so the bytes after a lead byte are there; read the few sequences of
    // interest straight from them: U+00A0 (C2 A0) and U+202F (E2 80 AF) become a space; U+200B, U+200E,
    // U+200F (E2 80 8B, 8E, 8F), U+202A..U+202E (E2 80 AA..AE), U+2066..U+2069 (E2 81 A6..A9) and
    // U+FEFF (EF BB BF) go.
    const unsigned char b0 = p[j];
    const unsigned char b1 = j + 1 < n ? p[j + 1] : 0;
    const unsigned char b2 = j + 2 < n ? p[j + 2] : 0;
    std::size_t len = b0 == 0xC2 ? 2 : 3;
    bool space = false, drop = false;
    if (b0 == 0xC2) {
      space = b1 == 0xA0;
    } else if (b0 == 0xE2 && b1 == 0x80) {
      space = b2 == 0xAF;
      drop = b2 == 0x8B || b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE);
    } else if (b0 == 0xE2 && b1 == 0x81) {
      drop = b2 >= 0xA6 && b2 <= 0xA9;
    } else if (b0 == 0xEF) {
      drop = b1 == 0xBB && b2 == 0xBF;
    }
    len = std::min(len, n - j);
    if (space) {
      *out++ = ' ';
    } else if (!drop) {
      std::memcpy(out, line.data() + j, len);
      out += len;
    }
    i = j + len;
  }
  return out;
}

} // namespace

void normalizeLine(std::string_view line, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + line.size()); // the normal form is never longer
  char* end = normalizeLineInto(line, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::optional<MessageHeader> matchMessageHeader(std::string_view line) noexcept {
  if (line.empty()) return std::nullopt;
  const bool bracket = line[0] == '[';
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
  // The body runs to the end of the line without crossing a line terminator.
  if (holdsLineTerminator(body)) return std::nullopt;
  return MessageHeader{line.substr(dateStart, dateEnd - dateStart), line.substr(timeStart, timeEnd - timeStart), body};
}

} // namespace charlario::detail
