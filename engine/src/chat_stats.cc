// The figures of a chat in one pass over its message records: the calendar is read once per local day.
#include "charlario/chat_stats.h"

#include <algorithm>

#include "detail/local_time.h"

namespace charlario {
namespace {

/// One run of consecutive messages on the same local day. Days come back after others in a chat (clocks set
/// back, forwarded texts), so runs are merged by day at the end; a chat has about as many runs as days.
struct DayRun {
  std::int64_t day;
  std::int64_t earliest; ///< its earliest message
  std::uint32_t count;
};

} // namespace

ChatStats chatStats(std::span<const Message> messages, std::size_t senderCount) noexcept {
  ChatStats stats;
  stats.perSender.assign(senderCount, 0);
  if (messages.empty()) return stats;
  stats.messageCount = static_cast<std::uint32_t>(messages.size());
  stats.firstTimestamp = stats.lastTimestamp = messages.front().timestamp;

  detail::LocalCalendar calendar;
  std::vector<DayRun> runs;
  // Month and weekday of the day last seen, worked out again only when the day changes.
  std::int64_t lastDay = INT64_MIN;
  std::int32_t month = 0, firstMonth = INT32_MAX, lastMonth = INT32_MIN;
  std::size_t weekRow = 0;
  // Counted by month index first, folded into the chat's span of months at the end.
  std::vector<std::pair<std::int32_t, std::uint32_t>> monthRuns;

  for (const Message& m : messages) {
    stats.firstTimestamp = std::min(stats.firstTimestamp, m.timestamp);
    stats.lastTimestamp = std::max(stats.lastTimestamp, m.timestamp);
    if (m.senderIndex < senderCount) ++stats.perSender[m.senderIndex];
    if (m.hasAttachment) {
      switch (m.type) {
        case MessageType::Image: ++stats.imageCount; break;
        case MessageType::Video: ++stats.videoCount; break;
        case MessageType::Audio: ++stats.audioCount; break;
        case MessageType::Doc: ++stats.docCount; break;
        default: break;
      }
    }
    const detail::LocalCalendar::Fields local = calendar.fieldsOf(m.timestamp);
    if (local.day != lastDay) {
      lastDay = local.day;
      int y, mo, d;
      detail::civilFromDays(local.day, y, mo, d);
      month = y * 12 + mo - 1;
      firstMonth = std::min(firstMonth, month);
      lastMonth = std::max(lastMonth, month);
      // 1970-01-01 was a Thursday, weekday 3 counting from Monday.
      weekRow = static_cast<std::size_t>(((local.day + 3) % 7 + 7) % 7) * DAY_HOURS;
      runs.push_back({local.day, m.timestamp, 0});
      if (monthRuns.empty() || monthRuns.back().first != month) monthRuns.emplace_back(month, 0);
    }
    DayRun& run = runs.back();
    ++run.count;
    run.earliest = std::min(run.earliest, m.timestamp);
    ++monthRuns.back().second;
    ++stats.weekHours[weekRow + static_cast<std::size_t>(local.second / 3600)];
  }

  stats.firstMonth = firstMonth;
  stats.perMonth.assign(static_cast<std::size_t>(lastMonth - firstMonth) + 1, 0);
  for (const auto& [index, count] : monthRuns) stats.perMonth[static_cast<std::size_t>(index - firstMonth)] += count;

  std::sort(runs.begin(), runs.end(), [](const DayRun& a, const DayRun& b) { return a.day < b.day; });
  for (std::size_t i = 0; i < runs.size();) {
    DayRun day = runs[i];
    for (++i; i < runs.size() && runs[i].day == day.day; ++i) {
      day.count += runs[i].count;
      day.earliest = std::min(day.earliest, runs[i].earliest);
    }
    ++stats.dayCount;
    // Strictly more: on a tie the earlier day, met first, stays.
    if (day.count > stats.busiestDayCount) {
      stats.busiestDayCount = day.count;
      stats.busiestDayStart = day.earliest;
    }
  }
  return stats;
}

} // namespace charlario
