// A chat at a glance: how many messages, from whom and when, counted in one pass over the parser's records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "charlario/chat_parser.h"

namespace charlario {

/// Rows of `ChatStats::weekHours`: Monday first.
inline constexpr std::size_t WEEK_DAYS = 7;
inline constexpr std::size_t DAY_HOURS = 24;

/// The figures of one chat. Times are seconds since the Unix epoch; calendar fields are local time.
struct ChatStats {
  std::uint32_t messageCount = 0; ///< every message, notices included
  /// Messages with an attachment, by kind: images, videos, audios, documents (contact cards among them).
  std::uint32_t imageCount = 0, videoCount = 0, audioCount = 0, docCount = 0;
  std::uint32_t dayCount = 0;        ///< local calendar days with at least one message
  std::int64_t firstTimestamp = 0;   ///< earliest message; 0 when there is none
  std::int64_t lastTimestamp = 0;    ///< latest message; 0 when there is none
  std::int64_t busiestDayStart = 0;  ///< earliest message of the day with most messages (the earliest such day)
  std::uint32_t busiestDayCount = 0; ///< its messages; 0 when there is none
  /// Messages per sender, by index into `ParsedChat::senders`; notices and messages without a sender are left out.
  std::vector<std::uint32_t> perSender;
  /// The month of the earliest message as year × 12 + month − 1 (local); meaningless when there is none.
  std::int32_t firstMonth = 0;
  /// Messages per month from `firstMonth` to the month of the latest message, months without messages included.
  std::vector<std::uint32_t> perMonth;
  /// Messages by local weekday (Monday 0) and hour: `weekHours[weekday * DAY_HOURS + hour]`.
  std::array<std::uint32_t, WEEK_DAYS * DAY_HOURS> weekHours{};
};

/// Counts `messages` (in any order) of a chat with `senderCount` senders; a sender index at or past it counts
/// as none. An empty span gives all zeros and no months.
ChatStats chatStats(std::span<const Message> messages, std::size_t senderCount) noexcept;

} // namespace charlario
