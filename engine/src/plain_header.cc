// Header lines read straight from the chat text; the few whose start holds characters that
// normalisation deletes or that need decoding are left to the general matcher.
#include "detail/plain_header.h"

#include <algorithm>

#include "detail/char_classes.h"

namespace charlario::detail {
namespace {

/// A run of digits: where it ends, how long it is (up to 5: longer runs count as 5, since no header
/// keeps one), and its value (when it has at most four digits). Eight bytes, so that it is returned in a
/// register: a larger result went through memory, and reading it back stalled at every header.
struct DigitRun {
  std::uint32_t end = 0;
  std::uint16_t length = 0;
  std::uint16_t value = 0;
};

/// The bytes of one line as the header reader sees them: -1 at its end. U+00A0 and U+202F read as the
/// space that normalisation makes of them (`spaceAt` gives their length). Any other byte of 0x80 or more
/// reads as -1 too and makes the whole answer Unsure, since normalisation may delete it (an invisible
/// mark) or it may be white space that only decoding tells.
class LineCursor {
 public:
  LineCursor(const char* line, const char* end) noexcept : line_(line), size_(static_cast<std::size_t>(end - line)) {}

  int at(std::size_t i) noexcept {
    if (i < size_) {
      const auto b = static_cast<unsigned char>(line_[i]);
      if (b < 0x80 && b != '\n' && b != '\r') return b;
    }
    return special(i);
  }

  /// Byte length of the white-space character at `i` (in the normalised line, one byte); 0 for none.
  std::size_t spaceAt(std::size_t i) noexcept {
    const int c = at(i);
    if (c < 0 || !isWhiteSpace(static_cast<char32_t>(c))) return 0;
    return static_cast<unsigned char>(line_[i]) < 0x80 ? 1 : noBreakSpaceAt(i);
  }

  /// The run of ASCII digits at `i` as far as its fourth digit, without a branch per digit: the runs of
  /// a header are one to four digits long, and their lengths vary from line to line.
  DigitRun shortDigitRun(std::size_t i) const noexcept {
    unsigned char d[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4; ++k) d[k] = i + k < size_ ? static_cast<unsigned char>(line_[i + k] - '0') : 10;
    const bool one = d[0] < 10, two = one && d[1] < 10, three = two && d[2] < 10, four = three && d[3] < 10;
    unsigned value = one ? d[0] : 0;
    value = two ? value * 10 + d[1] : value;
    value = three ? value * 10 + d[2] : value;
    value = four ? value * 10 + d[3] : value;
    const unsigned length = unsigned{one} + two + three + four;
    return DigitRun{static_cast<std::uint32_t>(i + length), static_cast<std::uint16_t>(length),
                    static_cast<std::uint16_t>(value)};
  }

  /// End of the run of ASCII digits at `i`.
  std::size_t digitsEnd(std::size_t i) const noexcept {
    while (i < size_ && isAsciiDigit(static_cast<unsigned char>(line_[i]))) ++i;
    return i;
  }

  bool unsure() const noexcept { return unsure_; }

 private:
  int special(std::size_t i) noexcept {
    if (i >= size_) return -1;
    const auto b = static_cast<unsigned char>(line_[i]);
    if (b == '\n') return -1;
    if (b == '\r') return i + 1 < size_ && line_[i + 1] == '\n' ? -1 : '\r'; // CR LF ends the line
    if (noBreakSpaceAt(i) != 0) return ' ';
    unsure_ = true;
    return -1;
  }

  /// Byte length of the U+00A0 (C2 A0) or U+202F (E2 80 AF) at `i`; 0 for none.
  std::size_t noBreakSpaceAt(std::size_t i) const noexcept {
    if (i + 1 < size_ && line_[i] == '\xC2' && line_[i + 1] == '\xA0') return 2;
    if (i + 2 < size_ && line_[i] == '\xE2' && line_[i + 1] == '\x80' && line_[i + 2] == '\xAF') return 3;
    return 0;
  }

  const char* line_;
  std::size_t size_;
  bool unsure_ = false;
};

bool isDateSeparator(int c) noexcept {
  return c == '.' || c == '/' || c == '-';
}

int lower(int c) noexcept {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

DigitRun digitsAt(LineCursor& line, std::size_t i) noexcept {
  // Digits are plain bytes, so the run is read raw; the byte that ends it goes through the cursor,
  // which tells whether it stands for something else in the normalised line.
  DigitRun run = line.shortDigitRun(i);
  if (run.length == 4 && line.digitsEnd(run.end) != run.end) {
    run.end = static_cast<std::uint32_t>(line.digitsEnd(run.end));
    run.length = 5;
    run.value = 0;
  }
  line.at(run.end);
  return run;
}

std::size_t skipSpaces(LineCursor& line, std::size_t i) noexcept {
  while (const std::size_t n = line.spaceAt(i)) i += n;
  return i;
}

/// The header reading proper; `readLineStart` turns its answer into Unsure where the cursor says so.
PlainHeader readHeader(LineCursor& line) noexcept {
  // The same steps as `matchMessageHeader`: date, optional comma, white space, time with optional
  // seconds and day half, then "]" or a dash between white space.
  PlainHeader result;
  result.kind = PlainHeader::Kind::NotHeader;
  const bool bracket = line.at(0) == '[';
  std::size_t i = bracket ? 1 : 0;
  DigitRun date[3];
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (!isDateSeparator(line.at(i))) return result;
      ++i;
    }
    date[k] = digitsAt(line, i);
    if (date[k].length < 1 || date[k].length > (k == 1 ? 2u : 4u)) return result;
    i = date[k].end;
  }
  if (line.at(i) == ',') ++i;
  const std::size_t timeStart = skipSpaces(line, i);
  if (timeStart == i) return result;

  const DigitRun hour = digitsAt(line, timeStart);
  if (hour.length < 1 || hour.length > 2 || line.at(hour.end) != ':') return result;
  const DigitRun minute = digitsAt(line, hour.end + 1);
  if (minute.length != 2) return result;
  std::size_t timeEnd = minute.end;
  int second = 0;
  if (line.at(timeEnd) == ':') {
    const DigitRun s = digitsAt(line, timeEnd + 1);
    if (s.length == 2) timeEnd = s.end, second = s.value;
  }
  // The day half: optional white space, "a" or "p", optional ".", optional white space, "m", optional ".".
  int hh = hour.value;
  std::size_t k = timeEnd + line.spaceAt(timeEnd);
  const int half = lower(line.at(k));
  if (half == 'a' || half == 'p') {
    ++k;
    if (line.at(k) == '.') ++k;
    k += line.spaceAt(k);
    if (lower(line.at(k)) == 'm') {
      ++k;
      if (line.at(k) == '.') ++k;
      timeEnd = k;
      if (half == 'p' && hh < 12) hh += 12;
      if (half == 'a' && hh == 12) hh = 0;
    }
  }

  if (bracket) {
    if (line.at(timeEnd) != ']') return result;
    result.bodyStart = static_cast<std::uint32_t>(timeEnd + 1 + line.spaceAt(timeEnd + 1));
  } else {
    const std::size_t dash = skipSpaces(line, timeEnd);
    if (dash == timeEnd || line.at(dash) != '-') return result; // en and em dashes make it Unsure
    result.bodyStart = static_cast<std::uint32_t>(skipSpaces(line, dash + 1));
    if (result.bodyStart == dash + 1) return result;
  }
  result.kind = PlainHeader::Kind::Header;
  result.fields =
      HeaderFields{DateNumbers{static_cast<std::int16_t>(date[0].value), static_cast<std::int16_t>(date[1].value),
                               static_cast<std::int16_t>(date[2].value)},
                   hh, minute.value, second};
  return result;
}

/// The header line most chats use throughout, "dd/dd/dd, dd:dd - " with two digits a number (any date
/// separator) and a body that starts with a printable ASCII character, read in one go. Anything else is left
/// to `readHeader`, which reads this shape the same way.
bool readCommonHeader(const char* line, const char* end, PlainHeader& result) noexcept {
  constexpr std::ptrdiff_t BODY_START = 18;
  if (end - line <= BODY_START) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(line);
  const auto digit = [b](int i) { return unsigned{b[i]} - '0'; }; // 10 or more for any other byte
  const auto separator = [b](int i) { return b[i] == '/' || b[i] == '.' || b[i] == '-'; };
  // One test for the ten digits, without a branch for each.
  const unsigned digits = std::max(
      {digit(0), digit(1), digit(3), digit(4), digit(6), digit(7), digit(10), digit(11), digit(13), digit(14)});
  // Bytes compared one by one: the WebAssembly build called memcmp for each of these.
  if (digits >= 10 || !separator(2) || !separator(5) || b[8] != ',' || b[9] != ' ' || b[12] != ':' || b[15] != ' ' ||
      b[16] != '-' || b[17] != ' ' || b[BODY_START] <= ' ' || b[BODY_START] >= 0x7F) {
    return false;
  }
  const auto number = [&](int i) { return static_cast<int>(digit(i) * 10 + digit(i + 1)); };
  result.kind = PlainHeader::Kind::Header;
  result.fields = HeaderFields{DateNumbers{static_cast<std::int16_t>(number(0)), static_cast<std::int16_t>(number(3)),
                                           static_cast<std::int16_t>(number(6))},
                               number(10), number(13), 0};
  result.bodyStart = BODY_START;
  return true;
}

/// The bracketed header of iPhone exports with two digits a date number, "[dd/dd/dd, h:mm:ss] " or with
/// a day half ("[dd/dd/dd, h:mm:ss a. m.] ", its spaces plain, U+00A0 or U+202F), read in one go. Anything
/// else, or any byte on the way that is not exactly one of these, is left to `readHeader`.
bool readCommonBracketHeader(const char* line, const char* end, PlainHeader& result) noexcept {
  constexpr std::ptrdiff_t LONGEST = 32; // "[dd/dd/dd, hh:mm:ss" U+202F "a." U+202F "m.] " and one more byte
  if (end - line < LONGEST) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(line);
  const auto digit = [b](std::size_t i) { return unsigned{b[i]} - '0'; };
  const auto separator = [b](std::size_t i) { return b[i] == '/' || b[i] == '.' || b[i] == '-'; };
  const unsigned dateDigits = std::max({digit(1), digit(2), digit(4), digit(5), digit(7), digit(8)});
  if (b[0] != '[' || dateDigits >= 10 || !separator(3) || !separator(6) || b[9] != ',' || b[10] != ' ' ||
      digit(11) >= 10) {
    return false;
  }
  std::size_t i = 12; // after the hour's first digit
  unsigned hh = digit(11);
  if (digit(12) < 10) hh = hh * 10 + digit(i++);
  if (b[i] != ':' || std::max({digit(i + 1), digit(i + 2), digit(i + 4), digit(i + 5)}) >= 10 || b[i + 3] != ':' ||
      digit(i + 6) < 10) {
    return false;
  }
  const unsigned mm = digit(i + 1) * 10 + digit(i + 2), ss = digit(i + 4) * 10 + digit(i + 5);
  i += 6;
  // A space as the header reader takes it here: plain, U+00A0 or U+202F; its length, 0 for none.
  const auto spaceAt = [b](std::size_t k) -> std::size_t {
    if (b[k] == ' ') return 1;
    if (b[k] == 0xC2 && b[k + 1] == 0xA0) return 2;
    if (b[k] == 0xE2 && b[k + 1] == 0x80 && b[k + 2] == 0xAF) return 3;
    return 0;
  };
  if (b[i] != ']') {
    std::size_t k = i + spaceAt(i);
    const unsigned half = b[k] | 0x20u;
    if (half != 'a' && half != 'p') return false;
    ++k;
    if (b[k] == '.') ++k;
    k += spaceAt(k);
    if ((b[k] | 0x20u) != 'm') return false;
    ++k;
    if (b[k] == '.') ++k;
    if (b[k] != ']') return false;
    if (half == 'p' && hh < 12) hh += 12;
    if (half == 'a' && hh == 12) hh = 0;
    i = k;
  }
  // The body starts after one space, or right after the bracket at a printable ASCII character.
  const unsigned next = b[i + 1];
  if (next != ' ' && (next <= ' ' || next >= 0x7F)) return false;
  const auto number = [&](std::size_t k) { return static_cast<std::int16_t>(digit(k) * 10 + digit(k + 1)); };
  result.kind = PlainHeader::Kind::Header;
  result.fields = HeaderFields{DateNumbers{number(1), number(4), number(7)}, static_cast<int>(hh), static_cast<int>(mm),
                               static_cast<int>(ss)};
  result.bodyStart = static_cast<std::uint32_t>(i + 1 + (next == ' ' ? 1 : 0));
  return true;
}

} // namespace

PlainHeader readLineStart(const char* line, const char* end) noexcept {
  // Every header opens with "[" or a digit: most other lines are turned away by their first byte.
  if (line != end && *line != '[' && !isAsciiDigit(static_cast<unsigned char>(*line)) &&
      static_cast<unsigned char>(*line) < 0x80) {
    PlainHeader result;
    result.kind = PlainHeader::Kind::NotHeader;
    return result;
  }
  PlainHeader result;
  if (line != end && *line == '[' ? readCommonBracketHeader(line, end, result) : readCommonHeader(line, end, result))
    return result;
  LineCursor cursor(line, end);
  result = readHeader(cursor);
  if (cursor.unsure()) result.kind = PlainHeader::Kind::Unsure;
  return result;
}

} // namespace charlario::detail
