// Local calendar time to instants, as the page's `new Date(y, m - 1, d, hh, mm, ss)` computes them.
#pragma once

#include <cstdint>

namespace charlario::detail {

/// Days from 1970-01-01 to the given proleptic Gregorian date; month and day may lie outside their
/// ranges and carry over (month 13 is January of the next year, day 0 the last day of the month before).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;

/// The civil fields of a day count, the inverse of daysFromCivil.
void civilFromDays(std::int64_t days, int& year, int& month, int& day) noexcept;

/// Turns local wall-clock fields (with carry-over) into seconds since the epoch. Remembers the zone
/// offset of whole days, so long chats ask the platform's zone rules about once per day, not per
/// message. Days with an offset change (daylight saving) are resolved time by time by the platform.
class LocalTimeConverter {
 public:
  std::int64_t toInstant(int year, int month, int day, int hh, int mm, int ss);

 private:
  std::int64_t cachedDay_ = INT64_MIN; ///< day number whose offset is cached
  std::int64_t cachedOffset_ = 0;      ///< local minus UTC, in seconds, valid for the whole cached day
  bool cachedUniform_ = false;         ///< false when the cached day has an offset change
};

/// The platform's own conversion of normalised local fields (month 1-12) into seconds since the epoch.
/// In WebAssembly this is the page's Date, so both sides agree, gaps and overlaps included.
std::int64_t platformLocalInstant(int year, int month, int day, int hh, int mm, int ss) noexcept;

/// Local wall-clock fields of an instant (for display in tools).
void localFields(std::int64_t instant, int& year, int& month, int& day, int& hh, int& mm, int& ss) noexcept;

} // namespace charlario::detail
