// The figures of a chat: tables of message records and the counts they give, in the zones the suites run in.
#include "charlario/chat_stats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace charlario {
namespace {

/// Sets the process's zone for one test and puts the previous one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* previous = std::getenv("TZ");
    had_ = previous != nullptr;
    if (had_) previous_ = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_)
      setenv("TZ", previous_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string previous_;
};

/// The instant of local wall-clock fields, as the parser makes it; `isDst` picks a repeated hour's side.
std::int64_t at(int y, int mo, int d, int h, int mi, int isDst = -1) {
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_isdst = isDst;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

Message msg(std::int64_t t, std::uint32_t sender = 0, MessageType type = MessageType::Text, bool attachment = false) {
  Message m;
  m.type = type;
  m.hasAttachment = attachment;
  m.senderIndex = sender;
  m.timestamp = t;
  return m;
}

constexpr std::size_t SAT = 5, SUN = 6;

std::uint32_t heat(const ChatStats& s, std::size_t weekday, std::size_t hour) {
  return s.weekHours[weekday * DAY_HOURS + hour];
}

std::uint32_t heatTotal(const ChatStats& s) {
  std::uint32_t n = 0;
  for (std::uint32_t v : s.weekHours) n += v;
  return n;
}

TEST(ChatStats, EmptyChatGivesZerosAndNoMonths) {
  const ChatStats s = chatStats({}, 2);
  EXPECT_EQ(s.messageCount, 0u);
  EXPECT_EQ(s.dayCount, 0u);
  EXPECT_EQ(s.busiestDayCount, 0u);
  EXPECT_EQ(s.firstTimestamp, 0);
  EXPECT_TRUE(s.perMonth.empty());
  EXPECT_EQ(s.perSender, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(heatTotal(s), 0u);
}

TEST(ChatStats, OneMessage) {
  ZoneScope zone("Europe/Madrid");
  const std::int64_t t = at(2024, 3, 5, 9, 5); // a Tuesday
  const std::vector<Message> messages{msg(t, 0, MessageType::Image, true)};
  const ChatStats s = chatStats(messages, 1);
  EXPECT_EQ(s.messageCount, 1u);
  EXPECT_EQ(s.imageCount, 1u);
  EXPECT_EQ(s.dayCount, 1u);
  EXPECT_EQ(s.firstTimestamp, t);
  EXPECT_EQ(s.lastTimestamp, t);
  EXPECT_EQ(s.busiestDayStart, t);
  EXPECT_EQ(s.busiestDayCount, 1u);
  EXPECT_EQ(s.firstMonth, 2024 * 12 + 2);
  EXPECT_EQ(s.perMonth, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(s.perSender, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(heat(s, 1, 9), 1u);
}

TEST(ChatStats, NoticesCountAsMessagesButNotForAnySender) {
  ZoneScope zone("Europe/Madrid");
  const std::vector<Message> messages{msg(at(2024, 1, 1, 10, 0), NO_SENDER, MessageType::System),
                                      msg(at(2024, 1, 2, 11, 0), NO_SENDER, MessageType::System)};
  const ChatStats s = chatStats(messages, 0);
  EXPECT_EQ(s.messageCount, 2u);
  EXPECT_TRUE(s.perSender.empty());
  EXPECT_EQ(s.dayCount, 2u);
  EXPECT_EQ(heatTotal(s), 2u);
}

TEST(ChatStats, SendersDifferingOnlyInCaseAreCountedApart) {
  // The parser keeps "Ana" and "ana" as two senders (indices 0 and 1); neither takes the other's messages.
  ZoneScope zone("Europe/Madrid");
  const std::int64_t t = at(2024, 6, 1, 12, 0);
  const std::vector<Message> messages{msg(t, 0), msg(t, 1), msg(t, 1), msg(t, NO_SENDER, MessageType::System)};
  const ChatStats s = chatStats(messages, 2);
  EXPECT_EQ(s.perSender, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ChatStats, BusiestDayTieGoesToTheEarliestDay) {
  ZoneScope zone("America/Argentina/Buenos_Aires");
  const std::int64_t day1 = at(2024, 5, 10, 8, 0), day2 = at(2024, 5, 11, 8, 0), day3 = at(2024, 5, 12, 8, 0);
  // Day 2 first in the text, then day 1 (the chat's clock went back), then day 3; days 1 and 2 tie with two each.
  const std::vector<Message> messages{msg(day2), msg(day2 + 60), msg(day1 + 120), msg(day1), msg(day3)};
  const ChatStats s = chatStats(messages, 1);
  EXPECT_EQ(s.dayCount, 3u);
  EXPECT_EQ(s.busiestDayCount, 2u);
  EXPECT_EQ(s.busiestDayStart, day1);
  EXPECT_EQ(s.firstTimestamp, day1);
  EXPECT_EQ(s.lastTimestamp, day3);
}

TEST(ChatStats, MonthsSpanTheChatWithEmptyMonthsBetween) {
  ZoneScope zone("Europe/Madrid");
  const std::vector<Message> messages{msg(at(2023, 11, 30, 23, 59)), msg(at(2024, 2, 1, 0, 0)),
                                      msg(at(2024, 2, 29, 12, 0))};
  const ChatStats s = chatStats(messages, 1);
  EXPECT_EQ(s.firstMonth, 2023 * 12 + 10);
  EXPECT_EQ(s.perMonth, (std::vector<std::uint32_t>{1, 0, 0, 2}));
}

struct DstCase {
  const char* zone;
  int y, mo, d;           ///< the day whose offset changes
  std::vector<int> hours; ///< wall-clock hours of its messages (each exists that day)
  std::size_t weekday;    ///< of that day, Monday 0
};

TEST(ChatStats, DaysAcrossAnOffsetChangeKeepTheirLocalDayAndHour) {
  const DstCase cases[] = {
      {"Europe/Madrid", 2024, 3, 31, {0, 1, 3, 12, 23}, SUN},                // 02:00 → 03:00
      {"Europe/Madrid", 2024, 10, 27, {0, 1, 2, 4, 23}, SUN},                // 03:00 → 02:00
      {"America/Argentina/Buenos_Aires", 2008, 10, 19, {1, 2, 12, 23}, SUN}, // 00:00 → 01:00
      {"America/Argentina/Buenos_Aires", 2009, 3, 14, {0, 12, 22, 23}, SAT}, // 24:00 → 23:00
  };
  for (const DstCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" +
                 std::to_string(c.d));
    ZoneScope zone(c.zone);
    std::vector<Message> messages;
    // The days either side, so the calendar has a remembered day to leave and to come back to.
    messages.push_back(msg(at(c.y, c.mo, c.d - 1, 12, 0)));
    for (int h : c.hours) messages.push_back(msg(at(c.y, c.mo, c.d, h, 30)));
    messages.push_back(msg(at(c.y, c.mo, c.d + 1, 12, 0)));
    const ChatStats s = chatStats(messages, 1);
    EXPECT_EQ(s.dayCount, 3u);
    EXPECT_EQ(s.busiestDayCount, c.hours.size());
    EXPECT_EQ(s.busiestDayStart, messages[1].timestamp);
    for (int h : c.hours) EXPECT_EQ(heat(s, c.weekday, static_cast<std::size_t>(h)), 1u) << "hour " << h;
    EXPECT_EQ(heat(s, (c.weekday + 6) % 7, 12), 1u);
    EXPECT_EQ(heat(s, (c.weekday + 1) % 7, 12), 1u);
  }
  // A repeated hour (Madrid's fall back): both instants of 02:30 are the same day, the same hour.
  ZoneScope zone("Europe/Madrid");
  const std::vector<Message> repeated{msg(at(2024, 10, 27, 2, 30, 1)), msg(at(2024, 10, 27, 2, 30, 0))};
  ASSERT_EQ(repeated[1].timestamp - repeated[0].timestamp, 3600);
  const ChatStats s = chatStats(repeated, 1);
  EXPECT_EQ(s.dayCount, 1u);
  EXPECT_EQ(heat(s, SUN, 2), 2u);
}

} // namespace
} // namespace charlario
