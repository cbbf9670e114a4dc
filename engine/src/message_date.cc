// Header dates and times: the clock text, the date fields under a day/month order, and the detection
// of that order over a whole chat.
#include <algorithm>
#include <string>

#include "detail/char_classes.h"
#include "detail/chat_parser_parts.h"
#include "detail/local_time.h"
#include "detail/message_date.h"

namespace charlario::detail {

DateNumbers splitDate(std::string_view date) noexcept {
  // The number being read lives in a register and is stored at its separator: an array indexed by the
  // field number stalled on its stores and reloads at every header of a chat.
  int numbers[3] = {0, 0, 0};
  int k = 0, current = 0;
  for (const char c : date) {
    if (c == '.' || c == '/' || c == '-') {
      numbers[k] = current;
      current = 0;
      if (++k == 3) break;
    } else if (c >= '0' && c <= '9') {
      current = std::min(current * 10 + (c - '0'), 32767);
    }
  }
  if (k < 3) numbers[k] = current;
  return {static_cast<std::int16_t>(numbers[0]), static_cast<std::int16_t>(numbers[1]),
          static_cast<std::int16_t>(numbers[2])};
}

HeaderFields headerFields(std::string_view date, std::string_view time) noexcept {
  const Clock c = parseClock(time);
  DateNumbers n = splitDate(date);
  n.second = std::min<std::int16_t>(n.second, 255);
  return {n, c.hh, c.mm, c.ss};
}

HeaderFields matchedHeaderFields(std::string_view date, std::string_view time) noexcept {
  // The time matched `\d{1,2}:\d{2}(?::\d{2})?(?:\s?[ap]\.?\s?m\.?)?`: its numbers stand where the pattern
  // puts them, a ":" after the minutes always starts the seconds, and the first "a" or "p" after them is
  // the day half. That is what `parseClock` reads from such a text, without its copy and trim.
  const std::size_t n = time.size();
  std::size_t i = 0;
  int hh = 0, mm = 0, ss = 0;
  while (i < n && isAsciiDigit(static_cast<unsigned char>(time[i]))) hh = hh * 10 + (time[i++] - '0');
  if (i + 3 > n || time[i] != ':') return headerFields(date, time); // not a matched header time after all
  mm = (time[i + 1] - '0') * 10 + (time[i + 2] - '0');
  i += 3;
  if (i + 3 <= n && time[i] == ':') {
    ss = (time[i + 1] - '0') * 10 + (time[i + 2] - '0');
    i += 3;
  }
  for (; i < n; ++i) {
    const char c = asciiLower(time[i]);
    if (c == 'p' && hh < 12) hh += 12;
    if (c == 'a' && hh == 12) hh = 0;
    if (c == 'a' || c == 'p') break;
  }
  return {splitDate(date), hh, mm, ss};
}

std::optional<DateOrder> orderByNumbers(const std::vector<HeaderFields>& headers) noexcept {
  DayNumberVotes votes;
  for (const HeaderFields& h : headers) votes.add(h.date());
  return votes.order();
}

std::size_t backwardSteps(const std::vector<HeaderFields>& headers, DateOrder order) {
  LocalTimeConverter converter;
  return backwardSteps(headers.size(), [&](std::size_t i) {
    const CivilTime t = civilFields(headers[i].date(), headers[i].clock(), order);
    return converter.toInstant(t.year, t.month, t.day, t.hh, t.mm, t.ss);
  });
}

DetectedOrder detectOrder(const std::vector<HeaderFields>& headers) {
  if (const std::optional<DateOrder> order = orderByNumbers(headers)) return {*order, false};
  if (headers.empty()) return {DateOrder::DMY, true};
  const std::size_t dmy = backwardSteps(headers, DateOrder::DMY);
  const std::size_t mdy = backwardSteps(headers, DateOrder::MDY);
  return {mdy < dmy ? DateOrder::MDY : DateOrder::DMY, true};
}

Clock parseClock(std::string_view time) noexcept {
  // Header times are short and fit the buffer; only other callers' long texts take the heap.
  char buffer[64];
  std::string heap;
  std::size_t n = 0;
  const bool onHeap = time.size() > sizeof buffer;
  for (const char c : time) {
    if (c == '.') continue;
    if (onHeap) {
      heap.push_back(c);
    } else {
      buffer[n++] = c;
    }
  }
  const std::string_view s = detail::trimWhiteSpace(onHeap ? std::string_view{heap} : std::string_view{buffer, n});
  auto number = [&](std::size_t& pos, std::size_t min, std::size_t max, int& out) {
    std::size_t end = pos;
    while (end < s.size() && end - pos < max && detail::isAsciiDigit(static_cast<unsigned char>(s[end]))) ++end;
    if (end - pos < min) return false;
    out = 0;
    for (std::size_t i = pos; i < end; ++i) out = out * 10 + (s[i] - '0');
    pos = end;
    return true;
  };
  auto skipSpaces = [&](std::size_t pos) { return pos + detail::leadingWhiteSpace(s.substr(pos)); };

  Clock c;
  std::size_t pos = 0;
  int hh = 0, mm = 0, ss = 0;
  if (!number(pos, 1, 2, hh) || pos >= s.size() || s[pos] != ':') return c;
  ++pos;
  if (!number(pos, 2, 2, mm)) return c;
  if (pos < s.size() && s[pos] == ':') {
    std::size_t p = pos + 1;
    int secs = 0;
    if (number(p, 2, 2, secs)) pos = p, ss = secs;
  }
  pos = skipSpaces(pos);
  char half = 0;
  if (pos < s.size() && (detail::asciiLower(s[pos]) == 'a' || detail::asciiLower(s[pos]) == 'p')) {
    half = detail::asciiLower(s[pos]);
    pos = skipSpaces(pos + 1);
  }
  if (pos < s.size() && detail::asciiLower(s[pos]) == 'm') ++pos;
  if (pos != s.size()) return c;
  if (half == 'p' && hh < 12) hh += 12;
  if (half == 'a' && hh == 12) hh = 0;
  return Clock{hh, mm, ss};
}

CivilTime parseMessageFields(std::string_view date, std::string_view time, DateOrder order) noexcept {
  return detail::civilFields(detail::splitDate(date), parseClock(time), order);
}

std::int64_t parseMessageDate(std::string_view date, std::string_view time, DateOrder order) {
  const CivilTime t = parseMessageFields(date, time, order);
  detail::LocalTimeConverter converter;
  return converter.toInstant(t.year, t.month, t.day, t.hh, t.mm, t.ss);
}

DetectedOrder detectDateOrder(const std::vector<std::string_view>& dates, const std::vector<std::string_view>& times) {
  std::vector<detail::HeaderFields> headers;
  headers.reserve(dates.size());
  for (std::size_t i = 0; i < dates.size(); ++i) {
    headers.push_back(detail::headerFields(dates[i], i < times.size() ? times[i] : std::string_view{}));
  }
  return detail::detectOrder(headers);
}

} // namespace charlario::detail
