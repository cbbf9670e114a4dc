// Local calendar time to instants, as the page's `new Date(y, m - 1, d, hh, mm, ss)` computes them.
#pragma once

#include <cstdint>

namespace charlario::detail {

/// Turns local wall-clock fields (with carry-over) into seconds since the epoch. Remembers the zone
/// offset of whole days, so long chats ask the platform's zone rules about once per day, not per
/// message. Days with an offset change (daylight saving) are resolved time by time by the platform.
class LocalTimeConverter {
 public:
  std::int64_t toInstant(int year, int month, int day, int hh, int mm, int ss);

 private:
  bool haveLast_ = false;
  int lastYear_ = 0, lastMonth_ = 0, lastDay_ = 0; ///< the date last converted
  std::int64_t lastDays_ = 0;                      ///< its day number from 1970-01-01
  std::int64_t cachedDay_ = INT64_MIN;             ///< day number whose offset is cached
  std::int64_t cachedOffset_ = 0;                  ///< local minus UTC, in seconds, valid for the whole cached day
  bool cachedUniform_ = false;                     ///< false when the cached day has an offset change
};

/// Local calendar fields of an instant, as the page's `Date` reads them: the day number from 1970-01-01
/// (local), the seconds into that local day. Remembers the span of the last local day whose offset holds from
/// its start to its end, so a chat asks the platform's zone rules about twice per day, not per message.
class LocalCalendar {
 public:
  struct Fields {
    std::int64_t day;    ///< local days since 1970-01-01
    std::int32_t second; ///< seconds into the local day, 0 to 86399
  };
  Fields fieldsOf(std::int64_t instant) {
    // Inline and without a division: most messages fall on the day before them.
    const std::uint64_t into = static_cast<std::uint64_t>(instant - spanStart_);
    if (into < static_cast<std::uint64_t>(spanLength_)) return {spanDay_, static_cast<std::int32_t>(into)};
    return fieldsOfNewDay(instant);
  }

 private:
  Fields fieldsOfNewDay(std::int64_t instant);

  std::int64_t spanStart_ = 0;  ///< instant of the remembered day's local midnight
  std::int64_t spanLength_ = 0; ///< 86400 once a day is remembered, 0 before
  std::int64_t spanDay_ = 0;    ///< its local day number
};

/// The proleptic Gregorian date of a day number from 1970-01-01 (month 1 to 12).
void civilFromDays(std::int64_t days, int& year, int& month, int& day) noexcept;

} // namespace charlario::detail
