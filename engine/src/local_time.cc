// Local time conversion with a per-day offset cache; the platform decides every instant on days whose
// offset changes.
#include "detail/local_time.h"

#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(double, charlarioLocalMillis, (int y, int mo, int d, int h, int mi, int s), {
  if (y < 0 || y > 99) return new Date(y, mo - 1, d, h, mi, s).getTime();
  // The constructor reads years 0-99 as 1900-1999; carry-over can bring a date there (month 0 of 100).
  const date = new Date(0);
  date.setFullYear(y, mo - 1, d);
  date.setHours(h, mi, s, 0);
  return date.getTime();
});
EM_JS(double, charlarioLocalOffsetMinutes, (double millis), {
  return -new Date(millis).getTimezoneOffset();
});
// clang-format on
#endif

namespace charlario::detail {
namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

/// Days from 1970-01-01 to the given proleptic Gregorian date; month and day may lie outside their
/// ranges and carry over (month 13 is January of the next year, day 0 the last day of the month before).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) noexcept {
  // Carry the month into the year first, then count days with the era algorithm.
  y += floorDiv(m - 1, 12);
  m = m - 1 - floorDiv(m - 1, 12) * 12 + 1;
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (d - 1);
}

/// The platform's own conversion of normalised local fields (month 1-12) into seconds since the epoch.
/// In WebAssembly this is the page's Date, so both sides agree, gaps and overlaps included.
std::int64_t platformLocalInstant(int year, int month, int day, int hh, int mm, int ss) noexcept {
#ifdef __EMSCRIPTEN__
  return static_cast<std::int64_t>(charlarioLocalMillis(year, month, day, hh, mm, ss)) / 1000;
#else
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
#endif
}

/// Local minus UTC at `instant`, in seconds, from the platform's zone rules.
std::int64_t platformOffsetAt(std::int64_t instant) noexcept {
#ifdef __EMSCRIPTEN__
  return static_cast<std::int64_t>(charlarioLocalOffsetMinutes(static_cast<double>(instant) * 1000)) * 60;
#else
  const std::time_t t = static_cast<std::time_t>(instant);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
#endif
}

} // namespace

// The inverse of daysFromCivil.
void civilFromDays(std::int64_t days, int& year, int& month, int& day) noexcept {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

LocalCalendar::Fields LocalCalendar::fieldsOfNewDay(std::int64_t instant) {
  const std::int64_t offset = platformOffsetAt(instant);
  const std::int64_t local = instant + offset;
  const std::int64_t day = floorDiv(local, 86400);
  // The day is remembered only when one offset holds over all of it; a day with a change (daylight saving)
  // asks the platform for every message.
  const std::int64_t start = day * 86400 - offset;
  if (platformOffsetAt(start) == offset && platformOffsetAt(start + 86399) == offset) {
    spanStart_ = start, spanLength_ = 86400, spanDay_ = day;
  }
  return {day, static_cast<std::int32_t>(local - day * 86400)};
}

std::int64_t LocalTimeConverter::toInstant(int year, int month, int day, int hh, int mm, int ss) {
  // Carry every field into a day number and seconds of that day, as a calendar normalisation does.
  // Messages come in runs of one date, so the date's day number is remembered.
  if (!haveLast_ || year != lastYear_ || month != lastMonth_ || day != lastDay_) {
    haveLast_ = true;
    lastYear_ = year, lastMonth_ = month, lastDay_ = day;
    lastDays_ = daysFromCivil(year, month, day);
  }
  std::int64_t secs = std::int64_t{hh} * 3600 + std::int64_t{mm} * 60 + ss;
  std::int64_t days = lastDays_;
  if (secs < 0 || secs >= 86400) {
    days += floorDiv(secs, 86400);
    secs -= floorDiv(secs, 86400) * 86400;
  }
  const std::int64_t wall = days * 86400 + secs; // the local wall clock as if it were UTC

  if (days != cachedDay_) {
    int y, mo, d;
    civilFromDays(days, y, mo, d);
    const std::int64_t startOffset = days * 86400 - platformLocalInstant(y, mo, d, 0, 0, 0);
    const std::int64_t endOffset = days * 86400 + 86399 - platformLocalInstant(y, mo, d, 23, 59, 59);
    cachedDay_ = days;
    cachedOffset_ = startOffset;
    cachedUniform_ = startOffset == endOffset;
  }
  if (cachedUniform_) return wall - cachedOffset_;
  int y, mo, d;
  civilFromDays(days, y, mo, d);
  return platformLocalInstant(y, mo, d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                              static_cast<int>(secs % 60));
}

} // namespace charlario::detail
