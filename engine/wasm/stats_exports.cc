// WebAssembly entry point of a chat's figures: one call counts a parse's records and lays every figure out in
// one block of doubles that the page reads in one go (ui/engine/chatStats.ts names the layout).
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "charlario/chat_stats.h"

namespace {

using namespace charlario;

// Word positions of the block's head; the weeks' hours, the senders' counts and the months' counts follow it.
enum Head : std::size_t {
  MESSAGES,
  IMAGES,
  VIDEOS,
  AUDIOS,
  DOCS,
  DAYS,
  FIRST_MS,
  LAST_MS,
  BUSIEST_DAY_MS,
  BUSIEST_DAY_COUNT,
  FIRST_MONTH,
  SENDER_COUNT,
  MONTH_COUNT,
  HEAD_WORDS
};

} // namespace

extern "C" {

/// Counts `count` message records at `records` (the parser's 32-byte records, as a parse result holds them) of
/// a chat with `senderCount` senders. Returns a block from malloc for the page to read and free: HEAD_WORDS
/// doubles (times in milliseconds), then the 7 × 24 hours of the week, the count of each sender and the count
/// of each month; null when the memory cannot hold it.
EMSCRIPTEN_KEEPALIVE double* charlario_chat_stats(const Message* records, std::uint32_t count,
                                                  std::uint32_t senderCount) {
  const ChatStats stats = chatStats(std::span<const Message>{records, count}, senderCount);
  const std::size_t words = HEAD_WORDS + stats.weekHours.size() + stats.perSender.size() + stats.perMonth.size();
  auto* out = static_cast<double*>(std::malloc(words * sizeof(double)));
  if (out == nullptr) return nullptr;
  out[MESSAGES] = stats.messageCount;
  out[IMAGES] = stats.imageCount;
  out[VIDEOS] = stats.videoCount;
  out[AUDIOS] = stats.audioCount;
  out[DOCS] = stats.docCount;
  out[DAYS] = stats.dayCount;
  out[FIRST_MS] = static_cast<double>(stats.firstTimestamp) * 1000;
  out[LAST_MS] = static_cast<double>(stats.lastTimestamp) * 1000;
  out[BUSIEST_DAY_MS] = static_cast<double>(stats.busiestDayStart) * 1000;
  out[BUSIEST_DAY_COUNT] = stats.busiestDayCount;
  out[FIRST_MONTH] = stats.firstMonth;
  out[SENDER_COUNT] = static_cast<double>(stats.perSender.size());
  out[MONTH_COUNT] = static_cast<double>(stats.perMonth.size());
  double* next = out + HEAD_WORDS;
  for (std::uint32_t v : stats.weekHours) *next++ = v;
  for (std::uint32_t v : stats.perSender) *next++ = v;
  for (std::uint32_t v : stats.perMonth) *next++ = v;
  return out;
}

} // extern "C"
