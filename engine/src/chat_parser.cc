// The chat text parser: groups lines into header entries, then builds one message per entry.
#include "charlario/chat_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "detail/char_classes.h"
#include "detail/chat_parser_parts.h"
#include "detail/fixed_pattern.h"
#include "detail/line_copy.h"
#include "detail/local_time.h"
#include "detail/message_date.h"
#include "detail/parse_valid.h"
#include "detail/url_pattern.h"
#include "detail/utf8.h"

namespace charlario {

using detail::Attachment;
using detail::CivilTime;
using detail::DetectedOrder;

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

std::string_view dateOrderName(DateOrder order) noexcept {
  return order == DateOrder::MDY ? "MDY" : "DMY";
}

bool containsLink(std::string_view text) noexcept {
  return static_cast<bool>(detail::findUrl(text));
}

namespace {

/// The header entries of the first pass, as parallel lists: what the header says, and the entry's text
/// (body and continuation lines joined with LF) in the arena.
struct Entries {
  std::vector<detail::HeaderFields> headers;
  std::vector<TextSpan> spans;
};

/// First pass: groups the lines into entries and appends each entry's text to the arena. Each line is
/// copied to the arena's end once, normalised and (with `validate`) checked on the way; a header line's
/// body then moves down over the header. Normalised lines and entries joined with LF are never longer
/// than their source, so the arena, sized for the whole text up front, never moves.
/// With `validate`, stops at the first line that is not valid UTF-8 and returns false (the caller then
/// repairs the text and reads it again); a malformed sequence never spans an LF, so lines can be checked
/// one by one.
bool readEntries(std::string_view text, std::string& arena, Entries& entries, bool validate) {
  // The copier may write a word past the end of what it copies.
  constexpr std::size_t COPY_SLACK = 8;
  arena.resize(text.size() + COPY_SLACK);
  entries.headers.reserve(text.size() / 64 + 16); // about one entry a line of that length
  entries.spans.reserve(text.size() / 64 + 16);
  char* const base = arena.data();
  std::size_t used = 0; // bytes of the arena in use
  bool inEntry = false;
  const char* const end = text.data() + text.size();
  for (const char* from = text.data(); from != nullptr;) {
    const std::size_t at = used;
    if (inEntry) base[at] = '\n'; // joins a continuation line; a header line takes it back
    const std::size_t lineStart = at + (inEntry ? 1 : 0);
    const detail::CopiedLine copied = detail::copyNormalizedLine(from, end, base + lineStart, validate);
    if (copied.malformed) return false;
    from = copied.next;
    const std::size_t length = static_cast<std::size_t>(copied.out - (base + lineStart));
    const std::string_view line{base + lineStart, length};
    const auto header = detail::matchMessageHeader(line, copied.lineTerminator);
    if (header) {
      entries.headers.push_back(detail::matchedHeaderFields(header->date, header->time));
      const std::size_t bodyLength = header->body.size();
      std::memmove(base + at, header->body.data(), bodyLength);
      used = at + bodyLength;
      entries.spans.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(bodyLength)});
      inEntry = true;
    } else if (inEntry) {
      used = lineStart + length;
      entries.spans.back().length += static_cast<std::uint32_t>(1 + length);
    } // else: lines before the first header are dropped
  }
  arena.resize(used);
  return true;
}

/// Which bytes a message text holds, as far as notices, attachments and links need them: one pass over
/// the text decides which of the (much costlier) searches can find anything at all. The low 32 bits are
/// the ASCII letters (see `detail::letterBit`), the rest the punctuation below.
enum ByteFeature : std::uint64_t {
  ANGLE = 1ull << 32,
  PAREN = 2ull << 32,
  COLON = 4ull << 32,
  SLASH = 8ull << 32,
  DOT = 16ull << 32,
  LETTER_W = 32ull << 32
};

struct FeatureTable {
  std::uint64_t of[256] = {};
  constexpr FeatureTable() {
    for (unsigned b = 0; b < 256; ++b) of[b] = detail::letterBit(static_cast<unsigned char>(b));
    of[static_cast<unsigned char>('<')] |= ANGLE;
    of[static_cast<unsigned char>('(')] |= PAREN;
    of[static_cast<unsigned char>(':')] |= COLON;
    of[static_cast<unsigned char>('/')] |= SLASH;
    of[static_cast<unsigned char>('.')] |= DOT;
    of[static_cast<unsigned char>('w')] |= LETTER_W;
    of[static_cast<unsigned char>('W')] |= LETTER_W;
  }
};

std::uint64_t byteFeatures(std::string_view text) noexcept {
  static constexpr FeatureTable table;
  std::uint64_t features = 0;
  for (const char c : text) features |= table.of[static_cast<unsigned char>(c)];
  return features;
}

/// Index of `sender` in the chat's list, appending it on first sight.
class SenderIndex {
 public:
  explicit SenderIndex(std::vector<std::string>& senders) : senders_(senders) {}

  /// NO_SENDER for a sender that is empty (one made only of white space): a message keeps its type
  /// then, but the list offers no nameless person to choose.
  std::uint32_t indexOf(std::string_view sender) {
    if (sender.empty()) return NO_SENDER;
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

namespace {
/// Both passes into `chat`. With `validate`, false (and `chat` to be dropped) when the text turns out not
/// to be valid UTF-8.
bool parseInto(std::string_view text, const ParseOptions& options, bool validate, ParsedChat& chat);
} // namespace

ParsedChat detail::refusedChat(ParseStatus status) noexcept {
  ParsedChat chat;
  chat.status = status;
  return chat;
}

ParsedChat parseChatText(std::string_view input, const ParseOptions& options) noexcept {
  // Refused before anything is copied: the repaired text can only be longer.
  if (!chatTextLengthFits(input.size())) return detail::refusedChat(ParseStatus::TooLarge);
#if defined(__cpp_exceptions)
  try {
#endif
    // Valid input is read as it is, checked line by line on the way; malformed UTF-8 reads as U+FFFD, so
    // such a text is repaired and read again.
    ParsedChat chat;
    if (parseInto(input, options, true, chat)) return chat;
    return detail::parseValidChatText(detail::sanitizeUtf8(input), options);
#if defined(__cpp_exceptions)
  } catch (const std::bad_alloc&) {
    return detail::refusedChat(ParseStatus::OutOfMemory);
  } catch (const std::length_error&) {
    return detail::refusedChat(ParseStatus::OutOfMemory);
  }
#endif
}

ParsedChat detail::parseValidChatText(std::string_view text, const ParseOptions& options) {
  if (!chatTextLengthFits(text.size())) return refusedChat(ParseStatus::TooLarge);
  ParsedChat chat;
  parseInto(text, options, false, chat);
  return chat;
}

namespace {

bool parseInto(std::string_view text, const ParseOptions& options, bool validate, ParsedChat& chat) {
  Entries entries;
  if (!readEntries(text, chat.textArena, entries, validate)) return false;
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
    const std::uint64_t features = byteFeatures(body);
    if (detail::isSystemNotice(body, static_cast<std::uint32_t>(features))) {
      m.type = MessageType::System;
      continue;
    }
    m.senderIndex = senders.indexOf(detail::trimWhiteSpace(entryText.substr(0, colon)));
    // A tag needs "<", a suffix line "(": most texts have neither.
    std::optional<Attachment> attachment;
    if ((features & (ANGLE | PAREN)) != 0) attachment = detail::extractAttachment(body);
    if (attachment) {
      m.type = detail::classifyAttachment(attachment->fileName);
      m.hasAttachment = true;
      // The remaining text is never longer than the body, so it takes the body's place in the arena
      // (spaces fill the rest, which keeps the arena valid UTF-8); the file name goes to the arena's end.
      char* const place = chat.textArena.data() + bodyOffset;
      std::memcpy(place, attachment->text.data(), attachment->text.size());
      std::memset(place + attachment->text.size(), ' ', body.size() - attachment->text.size());
      m.text.length = static_cast<std::uint32_t>(attachment->text.size());
      // File names grow the arena past the text's own length.
      if (!chatTextLengthFits(std::uint64_t{chat.textArena.size()} + attachment->fileName.size())) {
        chat = detail::refusedChat(ParseStatus::TooLarge);
        return true;
      }
      m.attachmentFileName = {static_cast<std::uint32_t>(chat.textArena.size()),
                              static_cast<std::uint32_t>(attachment->fileName.size())};
      chat.textArena.append(attachment->fileName);
      continue;
    }
    // A link needs "://" or "www.".
    const bool mayLink =
        (features & (COLON | SLASH)) == (COLON | SLASH) || (features & (DOT | LETTER_W)) == (DOT | LETTER_W);
    m.type = mayLink && containsLink(body) ? MessageType::Link : MessageType::Text;
  }
  return true;
}

} // namespace

} // namespace charlario
