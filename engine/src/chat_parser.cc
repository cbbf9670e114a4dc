// The chat text parser: groups lines into header entries, then builds one message per entry.
#include "charlario/chat_parser.h"

#include <cstring>
#include <unordered_map>

#include "detail/char_classes.h"
#include "detail/local_time.h"
#include "detail/message_date.h"
#include "detail/url_pattern.h"
#include "detail/utf8.h"

namespace charlario {

std::string_view messageTypeName(MessageType type) noexcept {
  switch (type) {
    case MessageType::System: return "system";
    case MessageType::Text: return "text";
    case MessageType::Link: return "link";
    case MessageType::Image: return "image";
    case MessageType::Audio: return "audio";
    case MessageType::Video: return "video";
    case MessageType::Doc: return "doc";
  }
  return "text";
}

std::string_view dateOrderName(DateOrder order) noexcept { return order == DateOrder::MDY ? "MDY" : "DMY"; }

bool containsLink(std::string_view text) noexcept { return static_cast<bool>(detail::findUrl(text)); }

namespace {

/// One header entry of the first pass: its date and clock, and its text (body and continuation lines
/// joined with LF) in the arena.
struct Entry {
  detail::DateNumbers date;
  Clock clock;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

/// First pass: normalises every line straight into the arena and keeps it there when it belongs to an
/// entry, so entry texts are written once.
void readEntries(std::string_view text, std::string& arena, std::vector<Entry>& entries) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const std::size_t lineEnd = lf != nullptr ? static_cast<const char*>(lf) - text.data() : text.size();
    std::size_t contentEnd = lineEnd;
    if (lf != nullptr && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd; // CR LF separates
    const std::string_view raw = text.substr(pos, contentEnd - pos);

    const std::size_t mark = arena.size();
    if (!entries.empty()) arena.push_back('\n');
    const std::size_t lineStart = arena.size();
    normalizeLine(raw, arena);
    const std::string_view line = std::string_view{arena}.substr(lineStart);
    if (const auto header = matchMessageHeader(line)) {
      Entry e;
      e.date = detail::splitDate(header->date);
      e.clock = parseClock(header->time);
      // Keep only the body: move it over the header's date and time.
      const std::size_t bodyLength = header->body.size();
      std::memmove(arena.data() + mark, header->body.data(), bodyLength);
      arena.resize(mark + bodyLength);
      e.offset = static_cast<std::uint32_t>(mark);
      entries.push_back(e);
    } else if (entries.empty()) {
      arena.resize(mark); // text before the first header
    }
    if (!entries.empty()) entries.back().length = static_cast<std::uint32_t>(arena.size() - entries.back().offset);
    if (lf == nullptr) break;
    pos = lineEnd + 1;
  }
}

/// Index of `sender` in the chat's list, appending it on first sight.
class SenderIndex {
 public:
  explicit SenderIndex(std::vector<std::string>& senders) : senders_(senders) {}

  std::uint32_t indexOf(std::string_view sender) {
    // Runs of messages by one person are the common case.
    if (last_ != NO_SENDER && senders_[last_] == sender) return last_;
    const auto it = index_.find(std::string(sender));
    if (it != index_.end()) return last_ = it->second;
    const auto i = static_cast<std::uint32_t>(senders_.size());
    senders_.emplace_back(sender);
    index_.emplace(senders_.back(), i);
    return last_ = i;
  }

 private:
  std::vector<std::string>& senders_;
  std::unordered_map<std::string, std::uint32_t> index_;
  std::uint32_t last_ = NO_SENDER;
};

} // namespace

ParsedChat parseChatText(std::string_view input, const ParseOptions& options) {
  ParsedChat chat;
  // Malformed UTF-8 reads as U+FFFD; valid input is used as it is.
  std::string sanitized;
  std::string_view text = input;
  if (!detail::isValidUtf8(input)) {
    sanitized = detail::sanitizeUtf8(input);
    text = sanitized;
  }

  std::vector<Entry> entries;
  chat.textArena.reserve(text.size() + 16);
  readEntries(text, chat.textArena, entries);

  std::vector<detail::DateNumbers> dates(entries.size());
  std::vector<Clock> clocks(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    dates[i] = entries[i].date;
    clocks[i] = entries[i].clock;
  }
  std::vector<std::int64_t> dmyInstants, mdyInstants;
  const DetectedOrder detected = detail::detectOrder(dates, clocks, &dmyInstants, &mdyInstants);
  chat.detectedDateOrder = detected.order;
  chat.dateOrderAmbiguous = detected.ambiguous;
  const DateOrder order = options.dateOrder.value_or(detected.order);
  std::vector<std::int64_t>& known = order == DateOrder::MDY ? mdyInstants : dmyInstants;

  detail::LocalTimeConverter converter;
  SenderIndex senders(chat.senders);
  chat.messages.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    Message& m = chat.messages[i];
    m.id = static_cast<std::uint32_t>(i);
    if (known.size() == entries.size()) {
      m.timestamp = known[i];
    } else {
      const CivilTime t = detail::civilFields(e.date, e.clock, order);
      m.timestamp = converter.toInstant(t.year, t.month, t.day, t.hh, t.mm, t.ss);
    }

    const std::string_view entryText =
        detail::trimEndWhiteSpace(std::string_view{chat.textArena}.substr(e.offset, e.length));
    // Sender and text split at the first ": " of the first line that has a character before it.
    const std::size_t firstLineEnd = std::min(entryText.find('\n'), entryText.size());
    const std::size_t colon = entryText.substr(0, firstLineEnd).find(": ", 1);
    if (colon == std::string_view::npos) {
      m.type = MessageType::System;
      m.text = {e.offset, static_cast<std::uint32_t>(entryText.size())};
      continue;
    }
    const std::string_view body = entryText.substr(colon + 2);
    const auto bodyOffset = static_cast<std::uint32_t>(e.offset + colon + 2);
    m.text = {bodyOffset, static_cast<std::uint32_t>(body.size())};
    if (isSystemNotice(body)) {
      m.type = MessageType::System;
      continue;
    }
    m.senderIndex = senders.indexOf(detail::trimWhiteSpace(entryText.substr(0, colon)));
    if (auto attachment = extractAttachment(body)) {
      m.type = classifyAttachment(attachment->fileName);
      m.hasAttachment = true;
      // The remaining text is never longer than the body, so it takes the body's place in the arena;
      // the file name goes to the arena's end.
      std::memcpy(chat.textArena.data() + bodyOffset, attachment->text.data(), attachment->text.size());
      m.text.length = static_cast<std::uint32_t>(attachment->text.size());
      m.attachmentFileName = {static_cast<std::uint32_t>(chat.textArena.size()),
                              static_cast<std::uint32_t>(attachment->fileName.size())};
      chat.textArena.append(attachment->fileName);
      continue;
    }
    m.type = containsLink(body) ? MessageType::Link : MessageType::Text;
  }
  return chat;
}

} // namespace charlario
