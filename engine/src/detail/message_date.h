// Date fields of headers, shared by the parser's passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "charlario/chat_parser.h"
#include "detail/chat_parser_parts.h"

namespace charlario::detail {

/// The three numbers of a header date, in the order written. Header dates have at most four digits a
/// number; longer ones (only from other callers) stop growing at 32767.
struct DateNumbers {
  std::int16_t first = 0, second = 0, third = 0;
};

/// What a header says, its date numbers and its clock, in eight bytes (a chat keeps one per message while
/// it is parsed): 16 bits each for the first and third date numbers, 8 for the second (at most two digits
/// in a header) and for each of the hour, the minutes and the seconds (two digits each). `headerFields`
/// stops a longer second number, which only other callers give, at 255.
/// The fields live in one word, built in a register and stored at once: a header read field by field into
/// memory and then copied as a whole stalled on every line (the wide load waits for the narrow stores).
class HeaderFields {
 public:
  constexpr HeaderFields() noexcept = default;
  /// Numbers out of those ranges (only from a text that matched no header) are cut to their bits.
  constexpr HeaderFields(DateNumbers date, int hh, int mm, int ss) noexcept
      : word_(std::uint64_t{static_cast<std::uint16_t>(date.first)} |
              std::uint64_t{static_cast<std::uint16_t>(date.third)} << 16 |
              std::uint64_t{static_cast<std::uint8_t>(date.second)} << 32 |
              std::uint64_t{static_cast<std::uint8_t>(hh)} << 40 | std::uint64_t{static_cast<std::uint8_t>(mm)} << 48 |
              std::uint64_t{static_cast<std::uint8_t>(ss)} << 56) {}

  constexpr DateNumbers date() const noexcept {
    return {static_cast<std::int16_t>(word_ & 0xFFFF), static_cast<std::int16_t>((word_ >> 32) & 0xFF),
            static_cast<std::int16_t>((word_ >> 16) & 0xFFFF)};
  }
  constexpr Clock clock() const noexcept {
    return Clock{static_cast<int>((word_ >> 40) & 0xFF), static_cast<int>((word_ >> 48) & 0xFF),
                 static_cast<int>(word_ >> 56)};
  }

  /// The fields as one 64-bit number, and back: what a message keeps in its timestamp until the chat's
  /// dates can be read.
  constexpr std::int64_t packed() const noexcept { return static_cast<std::int64_t>(word_); }
  static constexpr HeaderFields unpacked(std::int64_t word) noexcept {
    HeaderFields fields;
    fields.word_ = static_cast<std::uint64_t>(word);
    return fields;
  }

 private:
  std::uint64_t word_ = 0;
};
static_assert(sizeof(HeaderFields) == 8 && std::is_trivially_copyable_v<HeaderFields>);

/// Splits a date text at ".", "/" and "-" (a text that matched the header's date part).
DateNumbers splitDate(std::string_view date) noexcept;

/// The header fields of a date and a time text.
HeaderFields headerFields(std::string_view date, std::string_view time) noexcept;

/// `headerFields` of a date and a time text that `matchMessageHeader` found (the parser's fast path).
HeaderFields matchedHeaderFields(std::string_view date, std::string_view time) noexcept;

/// The header fields under `order`: year-first dates, the day/month exchange, two-digit years. Inline, so that
/// the parser's pass over a chat's dates keeps the fields in registers (a call took them through memory).
constexpr CivilTime civilFields(DateNumbers n, Clock clock, DateOrder order) noexcept {
  CivilTime t;
  if (n.first > 31) {
    t.year = n.first, t.month = n.second, t.day = n.third;
  } else if (order == DateOrder::MDY) {
    t.month = n.first, t.day = n.second, t.year = n.third;
  } else {
    t.day = n.first, t.month = n.second, t.year = n.third;
  }
  if (t.month > 12 && t.day <= 12) std::swap(t.month, t.day);
  if (t.year < 100) t.year += 2000;
  t.hh = clock.hh, t.mm = clock.mm, t.ss = clock.ss;
  return t;
}

/// The day/month order that the numbers of header dates tell, counted one date at a time: a first or second
/// number over 12 is a day, in a date that does not start with the year.
class DayNumberVotes {
 public:
  constexpr void add(DateNumbers n) noexcept {
    if (n.first > 31) return;
    firstOver12_ += n.first > 12;
    secondOver12_ += n.second > 12;
  }
  /// Nothing when no number tells; day first when both tell as often.
  constexpr std::optional<DateOrder> order() const noexcept {
    if (firstOver12_ == 0 && secondOver12_ == 0) return std::nullopt;
    return firstOver12_ >= secondOver12_ ? DateOrder::DMY : DateOrder::MDY;
  }

 private:
  std::size_t firstOver12_ = 0, secondOver12_ = 0;
};

/// The order the numbers of all of `headers` tell (see `DayNumberVotes`).
std::optional<DateOrder> orderByNumbers(const std::vector<HeaderFields>& headers) noexcept;

/// How many times the instants of `headers` under `order` (local time, in file order) step back.
std::size_t backwardSteps(const std::vector<HeaderFields>& headers, DateOrder order);

/// How many times `count` instants, read by `instantAt(i)`, step back.
template <typename InstantAt>
std::size_t backwardSteps(std::size_t count, InstantAt&& instantAt) {
  std::size_t steps = 0;
  std::int64_t last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t t = instantAt(i);
    steps += i > 0 && t < last;
    last = t;
  }
  return steps;
}

/// Detects the day/month order: by the numbers when they tell, else (ambiguous) the order whose instants
/// step back in time less often, day first on a tie.
DetectedOrder detectOrder(const std::vector<HeaderFields>& headers);

} // namespace charlario::detail
