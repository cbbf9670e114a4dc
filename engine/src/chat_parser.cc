// The chat text parser: groups lines into header entries, then builds one message per entry.
#include "charlario/chat_parser.h"

#include <algorithm>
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

/// The header entries of the first pass, as parallel lists: what the header says, and the entry's text
/// (body and continuation lines joined with LF) in the arena.
struct Entries {
  std::vector<detail::HeaderFields> headers;
  std::vector<TextSpan> spans;
};

/// First pass: normalises every line straight into the arena and keeps it there when it belongs to an
/// entry, so entry texts are written once. The arena is sized for the whole text up front (normal
/// forms and joined lines are never longer than their source) and trimmed at the end.
void readEntries(std::string_view text, std::string& arena, Entries& entries) {
  // Lines bound the entries; reserving for them spares the copies of growing lists (pages reserved
  // but never written cost nothing).
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  entries.headers.reserve(lines);
  entries.spans.reserve(lines);
  arena.resize(text.size());
  char* const base = arena.data();
  char* out = base;
  std::size_t pos = 0;
  bool inEntry = false;
  while (pos <= text.size()) {
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const std::size_t lineEnd = lf != nullptr ? static_cast<const char*>(lf) - text.data() : text.size();
    std::size_t contentEnd = lineEnd;
    if (lf != nullptr && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd; // CR LF separates
    const std::string_view raw = text.substr(pos, contentEnd - pos);

    char* const mark = out;
    if (inEntry) *out++ = '\n'; // takes the place of the LF that ended the line before
    char* const lineStart = out;
    out = detail::normalizeLineInto(raw, out);
    const std::string_view line{lineStart, static_cast<std::size_t>(out - lineStart)};
    if (const auto header = matchMessageHeader(line)) {
      entries.headers.push_back(detail::headerFields(header->date, header->time));
      // Keep only the body: move it over the header's date and time.
      std::memmove(mark, header->body.data(), header->body.size());
      out = mark + header->body.size();
      entries.spans.push_back({static_cast<std::uint32_t>(mark - base), 0});
      inEntry = true;
    } else if (!inEntry) {
      out = mark; // text before the first header
    }
    if (inEntry) entries.spans.back().length = static_cast<std::uint32_t>(out - base - entries.spans.back().offset);
    if (lf == nullptr) break;
    pos = lineEnd + 1;
  }
  arena.resize(static_cast<std::size_t>(out - base));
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

  Entries entries;
  readEntries(text, chat.textArena, entries);
  const std::size_t count = entries.spans.size();

  std::vector<std::int64_t> dmyInstants, mdyInstants;
  const DetectedOrder detected = detail::detectOrder(entries.headers, &dmyInstants, &mdyInstants);
  chat.detectedDateOrder = detected.order;
  chat.dateOrderAmbiguous = detected.ambiguous;
  const DateOrder order = options.dateOrder.value_or(detected.order);
  std::vector<std::int64_t>& known = order == DateOrder::MDY ? mdyInstants : dmyInstants;

  detail::LocalTimeConverter converter;
  SenderIndex senders(chat.senders);
  chat.messages.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TextSpan e = entries.spans[i];
    Message& m = chat.messages[i];
    m.id = static_cast<std::uint32_t>(i);
    if (known.size() == count) {
      m.timestamp = known[i];
    } else {
      const CivilTime t = detail::civilFields(entries.headers[i].date, entries.headers[i].clock(), order);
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
