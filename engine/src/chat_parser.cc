// The chat text parser: groups lines into header entries, then builds one message per entry.
#include "charlario/chat_parser.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "detail/char_classes.h"
#include "detail/chat_parser_parts.h"
#include "detail/fixed_pattern.h"
#include "detail/line_copy.h"
#include "detail/local_time.h"
#include "detail/message_date.h"
#include "detail/parse_valid.h"
#include "detail/plain_header.h"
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

/// The longest header start that is kept aside while the header's body is copied over it (a longer one,
/// only from runs of white space, is read by the general matcher).
constexpr std::size_t KEPT_HEADER_START = 64;

/// Replaces the arena of a text being read (`text`, in the arena's block or apart) by a block where the
/// text from offset `stop` on (a malformed sequence) is repaired: the arena written so far (its first
/// `written` bytes) is kept, and the text still to read starts at `stop` again, so the read goes on where
/// it was, in place. Only the rest of the text
/// is repaired, and it can only grow, so the arena keeps trailing it. Malformed sequences never span an
/// LF, nor any character boundary, so the rest reads exactly as it would in the repaired whole text.
ParseStatus repairRest(TextArena& arena, std::string_view text, std::size_t stop, std::size_t written) noexcept {
  const std::string_view rest = text.substr(stop);
  const std::uint64_t size = stop + detail::repairUtf8(rest, nullptr);
  if (!chatTextLengthFits(size)) return ParseStatus::TooLarge;
  auto* repaired = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  if (repaired == nullptr) return ParseStatus::OutOfMemory;
  std::memcpy(repaired, arena.data(), written);
  detail::repairUtf8(rest, repaired + stop);
  arena = TextArena{repaired, static_cast<std::size_t>(size)};
  return ParseStatus::Ok;
}

/// Where a read of a chat's entries stands between two calls of `readEntries`.
struct EntryCursor {
  std::string_view text;           // the text read: the arena's own block, or the repaired rest's once repaired
  const char* from = nullptr;      // the next line; null once the text is read
  bool validate = true;            // whether lines are still checked for malformed UTF-8
  std::size_t used = 0;            // bytes of the arena in use
  std::optional<TextSpan> open;    // the entry that continuation lines join
  std::size_t openFirstLine = 0;   // the length of its first line, the header's body
  detail::HeaderFields openFields; // what its header says
};

/// Reads the lines of `cursor.text` from `cursor.from` until the line that starts at or after offset `stop` of
/// the text (or the end): groups them into entries, writes each entry's text (body and continuation lines
/// joined with LF) to `arena` from its start on, and hands each entry's text to `finish`, with the length of its
/// first line and what its header says, as soon as the next header (or the end) closes it, while it is still in
/// the cache. At the end of the text the arena is the block's used start, and `cursor.from` null.
/// Each line is copied once, normalised and (with `validate`) checked on the way. A header whose start is
/// plain ASCII is read from the text itself, and only its body is copied; any other header line is copied
/// whole and matched in its normalised form, and its body then moves down over the header. Normalised
/// lines and entries joined with LF are never longer than their source, so the arena never overtakes the
/// text still to read: the text may be the arena's own block (a parse in place), or lie apart in a block
/// at least as long (then left as it is).
/// With `validate`, the first malformed UTF-8 sequence makes the rest of the text repaired into a new
/// block (see `repairRest`), where the read goes on without checking: lines before it are not read again.
/// The cursor's fields are read into locals and written back at the end: as fields reached through a
/// pointer, the stores of each copied byte could alias them and force reloads on every line.
template <typename Finish>
ParseStatus readEntries(TextArena& arena, EntryCursor& cursor, std::size_t stop, Finish&& finish) {
  std::string_view text = cursor.text;
  const char* from = cursor.from;
  bool validate = cursor.validate;
  std::size_t used = cursor.used;
  std::optional<TextSpan> open = cursor.open;
  std::size_t openFirstLine = cursor.openFirstLine;
  detail::HeaderFields openFields = cursor.openFields;
  char* base = arena.data();
  const char* end = text.data() + text.size();
  auto openEntry = [&](const detail::HeaderFields& fields, std::size_t bodyLength) {
    if (open) finish(*open, openFirstLine, openFields);
    openFields = fields;
    open = TextSpan{static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(bodyLength)};
    openFirstLine = bodyLength;
    used += bodyLength;
  };
  // Copies (the rest of) a line from `at` to arena offset `outAt` into `line`; on malformed UTF-8 repairs the
  // rest of the text and finishes the line in the new block. False when the repaired text cannot be had.
  // The line is written where the caller reads its fields one by one: copied whole (into an optional) it was
  // read back in wider pieces than it was written, which stalled at every line.
  ParseStatus status = ParseStatus::Ok;
  auto copyLine = [&](const char* at, std::size_t outAt, detail::CopiedLine& line) -> bool {
    line = detail::copyNormalizedLine(at, end, base + outAt, validate);
    if (!line.malformed) [[likely]]
      return true;
    const auto stopped = static_cast<std::size_t>(line.contentEnd - text.data());
    const auto written = static_cast<std::size_t>(line.out - base);
    status = repairRest(arena, text, stopped, written);
    if (status != ParseStatus::Ok) return false;
    base = arena.data();
    end = base + arena.size();
    text = arena; // read in place from here on
    validate = false;
    const bool terminator = line.lineTerminator;
    line = detail::copyNormalizedLine(base + stopped, end, base + written, false);
    line.lineTerminator = line.lineTerminator || terminator;
    return true;
  };

  // Offsets of the repaired text are those of the original up to the repair, and the read goes on there.
  while (from != nullptr && static_cast<std::size_t>(from - text.data()) < stop) {
    const detail::PlainHeader start = detail::readLineStart(from, end);
    if (start.kind == detail::PlainHeader::Kind::Header && start.bodyStart <= KEPT_HEADER_START) {
      // The body goes to the end of the arena, which may be over the header's own bytes: they are kept
      // aside for a body that turns out to hold a line terminator.
      char kept[KEPT_HEADER_START];
      if (end - from >= std::ptrdiff_t{KEPT_HEADER_START}) {
        std::memcpy(kept, from, KEPT_HEADER_START); // a copy of fixed size: a few moves
      } else {
        std::memcpy(kept, from, start.bodyStart);
      }
      detail::CopiedLine body;
      if (!copyLine(from + start.bodyStart, used, body)) return status;
      from = body.next;
      const auto bodyLength = static_cast<std::size_t>(body.out - (base + used));
      if (!body.lineTerminator) {
        openEntry(start.fields, bodyLength);
      } else if (open) {
        // A CR, U+2028 or U+2029 in the body: no header after all, and the line joins the open entry
        // (before the first header, it is dropped). Header and body move up behind the joining LF.
        const std::size_t startLength = detail::normalizeLineInPlace(kept, start.bodyStart, false);
        const std::size_t lineStart = used + 1;
        std::memmove(base + lineStart + startLength, base + used, bodyLength);
        std::memcpy(base + lineStart, kept, startLength);
        base[used] = '\n';
        used = lineStart + startLength + bodyLength;
        open->length += static_cast<std::uint32_t>(1 + startLength + bodyLength);
      }
      continue;
    }

    if (open) base[used] = '\n'; // joins a continuation line; a header line takes it back
    const std::size_t lineStart = used + (open ? 1 : 0);
    detail::CopiedLine copied;
    if (!copyLine(from, lineStart, copied)) return status;
    from = copied.next;
    const std::string_view line{base + lineStart, static_cast<std::size_t>(copied.out - (base + lineStart))};
    std::optional<detail::MessageHeader> header;
    if (start.kind != detail::PlainHeader::Kind::NotHeader)
      header = detail::matchMessageHeader(line, copied.lineTerminator);
    if (header) {
      const detail::HeaderFields fields = detail::matchedHeaderFields(header->date, header->time);
      std::memmove(base + used, header->body.data(), header->body.size());
      openEntry(fields, header->body.size());
    } else if (open) {
      used = lineStart + line.size();
      open->length += static_cast<std::uint32_t>(1 + line.size());
    } // else: lines before the first header are dropped
  }
  if (from == nullptr) {
    if (open) finish(*open, openFirstLine, openFields);
    open.reset();
    arena.shrink(used);
  }
  cursor = {text, from, validate, used, open, openFirstLine, openFields};
  return ParseStatus::Ok;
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
  static constexpr FeatureTable TABLE;
  if (text.size() < 8) {
    std::uint64_t features = 0;
    for (const char c : text) features |= TABLE.of[static_cast<unsigned char>(c)];
    return features;
  }
  // Eight bytes a load, taken apart by shifts: the table look-ups then have the load ports to themselves.
  // The last word overlaps the one before it rather than leaving a tail: seeing a byte twice changes
  // nothing.
  std::uint64_t a = 0, b = 0;
  auto add = [&](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + at, 8);
    a |= TABLE.of[w & 0xFF] | TABLE.of[(w >> 8) & 0xFF] | TABLE.of[(w >> 16) & 0xFF] | TABLE.of[(w >> 24) & 0xFF];
    b |= TABLE.of[(w >> 32) & 0xFF] | TABLE.of[(w >> 40) & 0xFF] | TABLE.of[(w >> 48) & 0xFF] | TABLE.of[w >> 56];
  };
  for (std::size_t i = 0; i + 8 < text.size(); i += 8) add(i);
  add(text.size() - 8);
  return a | b;
}

/// Where the sender and the text of an entry split: the first ": " of its first line (`firstLine`) that
/// has a character before it. npos when there is none.
std::size_t senderSplitAt(std::string_view firstLine) noexcept {
  // The colons of eight bytes at a time, inline: the split is a name's length in, where a call to memchr
  // cost more than the scan, and a byte loop mispredicted its exit at every message.
  constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
  const char* const p = firstLine.data();
  const std::size_t n = firstLine.size();
  std::size_t i = 1;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    const std::uint64_t x = word ^ (ONES * ':');
    // The high bit of each byte that may be a colon (the lowest exactly; the others are checked).
    for (std::uint64_t colons = (x - ONES) & ~x & HIGHS; colons != 0; colons &= colons - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(colons)) / 8;
      if (p[at] == ':' && at + 1 < n && p[at + 1] == ' ') return at;
    }
  }
  for (; i + 1 < n; ++i) {
    if (p[i] == ':' && p[i + 1] == ' ') return i;
  }
  return std::string_view::npos;
}

/// Index of `sender` in the chat's list, appending it on first sight. Names are looked up by their bytes
/// in a small open-addressing table of indices into the list, so no string is built per message.
class SenderIndex {
 public:
  explicit SenderIndex(std::vector<std::string>& senders) : senders_(senders), slots_(16) {}

  /// NO_SENDER for a sender that is empty (one made only of white space): a message keeps its type
  /// then, but the list offers no nameless person to choose.
  std::uint32_t indexOf(std::string_view sender) {
    if (sender.empty()) return NO_SENDER;
    const std::uint32_t hash = hashOf(sender);
    std::size_t i = hash & (slots_.size() - 1);
    for (; slots_[i].index != NO_SENDER; i = (i + 1) & (slots_.size() - 1)) {
      const Slot slot = slots_[i];
      if (slot.hash == hash && sameBytes(senders_[slot.index], sender)) return slot.index;
    }
    const auto index = static_cast<std::uint32_t>(senders_.size());
    senders_.emplace_back(sender);
    slots_[i] = {index, hash};
    if (senders_.size() * 2 > slots_.size()) grow(); // at most half full keeps the probes short
    return index;
  }

 private:
  struct Slot {
    std::uint32_t index = NO_SENDER;
    std::uint32_t hash = 0;
  };

  /// Mixes every byte of the name in, eight at a time, with loads of fixed sizes (a byte-by-byte hash, or
  /// a load of the odd tail, cost more than the rest of the look-up). Loads may overlap: bytes mixed in
  /// twice still tell names apart, and the length goes in too.
  static std::uint32_t hashOf(std::string_view s) noexcept {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = (s.size() + 1) * K;
    auto mix = [&](std::uint64_t w) {
      h = (h ^ w) * K;
      h ^= h >> 29;
    };
    const char* p = s.data();
    const std::size_t n = s.size();
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) mix(load<std::uint64_t>(p + i));
      mix(load<std::uint64_t>(p + n - 8));
    } else if (n >= 4) {
      mix(load<std::uint32_t>(p) | std::uint64_t{load<std::uint32_t>(p + n - 4)} << 32);
    } else {
      // One to three bytes: the first, the middle and the last are all of them.
      mix(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
          static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    return static_cast<std::uint32_t>(h >> 32);
  }

  /// Equality of two names, the usual short ones with a few loads of fixed size rather than a call.
  static bool sameBytes(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
    if (n >= 8) {
      return (load<std::uint64_t>(a.data()) ^ load<std::uint64_t>(b.data())) == 0 &&
             (load<std::uint64_t>(a.data() + n - 8) ^ load<std::uint64_t>(b.data() + n - 8)) == 0;
    }
    if (n >= 4) {
      return load<std::uint32_t>(a.data()) == load<std::uint32_t>(b.data()) &&
             load<std::uint32_t>(a.data() + n - 4) == load<std::uint32_t>(b.data() + n - 4);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  template <typename Word>
  static Word load(const char* p) noexcept {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot slot : old) {
      if (slot.index == NO_SENDER) continue;
      std::size_t i = slot.hash & (slots_.size() - 1);
      while (slots_[i].index != NO_SENDER) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = slot;
    }
  }

  std::vector<std::string>& senders_;
  std::vector<Slot> slots_; ///< a power of two of them
};

/// About how many entries `text` holds, a little more rather than less, from the lines of its start: the
/// list of a chat's messages is reserved once, without growing (a copy of them all) and
/// without reserving much more than it takes. Never more than one a 64 bytes, so that a text whose
/// start misleads (dense lines, then a huge one) cannot make the reservation huge.
std::size_t expectedEntries(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const std::size_t sample = std::min<std::size_t>(text.size(), 1 << 16);
  std::size_t lines = 1;
  for (const char *p = text.data(), *end = p + sample;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
    ++lines;
  }
  if (sample == text.size()) return lines;
  const auto estimate = static_cast<std::size_t>(static_cast<double>(lines) / static_cast<double>(sample) *
                                                 static_cast<double>(text.size()) * 1.125);
  return std::min(estimate, text.size() / 64) + 16;
}

/// Fills in the message of one entry (its text in the arena): sender, type, text and attachment; the
/// timestamp is the caller's. An attachment's remaining text and its file name take the place of the
/// entry's text.
void buildMessage(Message& m, ParsedChat& chat, TextSpan entry, std::size_t firstLineLength, SenderIndex& senders) {
  const std::string_view entryText =
      detail::trimEndWhiteSpace(std::string_view{chat.textArena}.substr(entry.offset, entry.length));
  const std::size_t colon = senderSplitAt(entryText.substr(0, firstLineLength));
  if (colon == std::string_view::npos) {
    m.type = MessageType::System;
    m.text = {entry.offset, static_cast<std::uint32_t>(entryText.size())};
    return;
  }
  const std::string_view body = entryText.substr(colon + 2);
  const auto bodyOffset = static_cast<std::uint32_t>(entry.offset + colon + 2);
  m.text = {bodyOffset, static_cast<std::uint32_t>(body.size())};
  const std::uint64_t features = byteFeatures(body);
  if (detail::isSystemNotice(body, static_cast<std::uint32_t>(features))) {
    m.type = MessageType::System;
    return;
  }
  m.senderIndex = senders.indexOf(detail::trimWhiteSpace(entryText.substr(0, colon)));
  // A tag needs "<", a suffix line "(": most texts have neither.
  std::optional<Attachment> attachment;
  if ((features & (ANGLE | PAREN)) != 0) attachment = detail::extractAttachment(body);
  if (attachment) {
    m.type = detail::classifyAttachment(attachment->fileName);
    m.hasAttachment = true;
    // The reference that was taken out holds the whole file name, so the remaining text and the name
    // together are never longer than the body: both take its place in the arena, and spaces fill the
    // rest (which keeps the arena valid UTF-8).
    char* const place = chat.textArena.data() + bodyOffset;
    const std::string& rest = attachment->text;
    const std::string_view name = attachment->fileName; // still in the body: moved before anything is written
    std::memmove(place + rest.size(), name.data(), name.size());
    std::memcpy(place, rest.data(), rest.size());
    std::memset(place + rest.size() + name.size(), ' ', body.size() - rest.size() - name.size());
    m.text.length = static_cast<std::uint32_t>(rest.size());
    m.attachmentFileName = {static_cast<std::uint32_t>(bodyOffset + rest.size()),
                            static_cast<std::uint32_t>(name.size())};
    return;
  }
  // A link needs "://" or "www.".
  const bool mayLink =
      (features & (COLON | SLASH)) == (COLON | SLASH) || (features & (DOT | LETTER_W)) == (DOT | LETTER_W);
  m.type = mayLink && containsLink(body) ? MessageType::Link : MessageType::Text;
}

} // namespace

/// The state of a parse between its steps: where the entries' read stands, then where the date passes do.
/// Held in one place for the parse's life (the sender index keeps a reference to the chat's senders).
struct ChatParse::State {
  enum class Phase : std::uint8_t { Entries, StepsUnderDmy, StepsUnderMdy, Instants, Done };

  /// The date of message `i`'s header (its timestamp field until the instants are made) under `order`.
  struct InstantsUnder {
    DateOrder order;
    detail::LocalTimeConverter converter{};
    std::int64_t operator()(const ParsedChat& chat, std::size_t i) {
      const auto fields = detail::HeaderFields::unpacked(chat.messages[i].timestamp);
      const CivilTime t = detail::civilFields(fields.date(), fields.clock(), order);
      return converter.toInstant(t.year, t.month, t.day, t.hh, t.mm, t.ss);
    }
  };

  /// How many times the instants step back over the messages a pass has counted so far.
  struct BackwardSteps {
    InstantsUnder instants;
    std::size_t steps = 0;
    std::int64_t last = 0;
  };

  ParsedChat chat;
  SenderIndex senders{chat.senders};
  // The date order takes every header of the chat, so the instants are made once the whole chat is read.
  // Until then each message's timestamp holds its header's fields, which take the same eight bytes: no
  // list of headers is kept beside the messages (for a long chat, megabytes written and read once).
  detail::DayNumberVotes votes;
  EntryCursor cursor;
  std::optional<DateOrder> forcedOrder;
  std::size_t textBytes = 0;
  Phase phase = Phase::Entries;
  std::size_t next = 0; ///< the next message of a date pass
  BackwardSteps underDmy{{DateOrder::DMY}}, underMdy{{DateOrder::MDY}};
  InstantsUnder instants{DateOrder::DMY};

  /// The entries of about `budget` more bytes of the text.
  ParseStatus readSome(std::size_t budget) {
    const auto at = static_cast<std::size_t>(cursor.from - cursor.text.data());
    const std::size_t stop = budget > SIZE_MAX - at ? SIZE_MAX : at + budget;
    auto finish = [&](TextSpan entry, std::size_t firstLineLength, const detail::HeaderFields& fields) {
      Message& m = chat.messages.emplace_back();
      buildMessage(m, chat, entry, firstLineLength, senders);
      m.timestamp = fields.packed();
      votes.add(fields.date());
    };
    const ParseStatus status = readEntries(chat.textArena, cursor, stop, finish);
    if (status == ParseStatus::Ok && cursor.from == nullptr) phase = afterEntries();
    return status;
  }

  Phase afterEntries() {
    if (const std::optional<DateOrder> byNumbers = votes.order()) {
      decide({*byNumbers, false});
      return Phase::Instants;
    }
    // No number tells the day: the order whose instants step back less often (none without messages).
    if (chat.messages.empty()) {
      decide({});
      return Phase::Done;
    }
    return Phase::StepsUnderDmy;
  }

  void decide(DetectedOrder detected) {
    chat.detectedDateOrder = detected.order;
    chat.dateOrderAmbiguous = detected.ambiguous;
    instants = InstantsUnder{forcedOrder.value_or(detected.order)};
    next = 0;
  }

  /// Counts the backward steps of `pass` over the messages up to `to`; true once it has counted them all.
  bool countSteps(BackwardSteps& pass, std::size_t to) {
    for (; next < to; ++next) {
      const std::int64_t t = pass.instants(chat, next);
      pass.steps += next > 0 && t < pass.last;
      pass.last = t;
    }
    if (next < chat.messages.size()) return false;
    next = 0;
    return true;
  }

  /// The date passes of about as many messages as `budget` bytes of the text hold (at least one).
  void dateSome(std::size_t budget) {
    const std::size_t count = chat.messages.size();
    const auto share = static_cast<double>(budget) / static_cast<double>(std::max<std::size_t>(textBytes, 1));
    const std::size_t span = std::max<std::size_t>(1, static_cast<std::size_t>(share * static_cast<double>(count)));
    const std::size_t to = std::min(count, next + span);
    switch (phase) {
      case Phase::StepsUnderDmy:
        if (countSteps(underDmy, to)) phase = Phase::StepsUnderMdy;
        break;
      case Phase::StepsUnderMdy:
        if (countSteps(underMdy, to)) {
          decide({underMdy.steps < underDmy.steps ? DateOrder::MDY : DateOrder::DMY, true});
          phase = Phase::Instants;
        }
        break;
      case Phase::Instants:
        // Read before it is written: each message's header fields become its instant.
        for (; next < to; ++next) chat.messages[next].timestamp = instants(chat, next);
        if (next == count) phase = Phase::Done;
        break;
      default: break;
    }
  }
};

ChatParse::ChatParse(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
ChatParse::ChatParse(ParseStatus failure) noexcept : failure_(failure) {}
ChatParse::ChatParse(ChatParse&&) noexcept = default;
ChatParse& ChatParse::operator=(ChatParse&&) noexcept = default;
ChatParse::~ChatParse() = default;

// Any step may ask for memory (a message list that grows past its reservation, a sender, a repaired text);
// natively a failed allocation throws, and the parse ends refused there.
bool ChatParse::step(std::size_t budget) noexcept {
  State* s = state_.get();
  if (s == nullptr || s->phase == State::Phase::Done) return true;
#if defined(__cpp_exceptions)
  try {
#endif
    if (s->phase == State::Phase::Entries) {
      if (const ParseStatus status = s->readSome(budget); status != ParseStatus::Ok) {
        state_.reset();
        failure_ = status;
        return true;
      }
    } else {
      s->dateSome(budget);
    }
    return s->phase == State::Phase::Done;
#if defined(__cpp_exceptions)
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  state_.reset();
  failure_ = ParseStatus::OutOfMemory;
  return true;
#endif
}

ParsedChat ChatParse::finish() noexcept {
  while (!step(SIZE_MAX)) {
  }
  if (state_ == nullptr) return detail::refusedChat(failure_);
  ParsedChat chat = std::move(state_->chat);
  state_.reset();
  return chat;
}

ChatParse detail::startParse(TextArena arena, std::string_view text, const ParseOptions& options, bool validate,
                             std::optional<std::size_t> maxEntries) noexcept {
  // Refused before anything is read: a repaired text can only be longer.
  if (!chatTextLengthFits(text.size())) return ChatParse(ParseStatus::TooLarge);
#if defined(__cpp_exceptions)
  try {
#endif
    auto state = std::make_unique<ChatParse::State>();
    state->chat.textArena = std::move(arena);
    state->chat.messages.reserve(maxEntries ? *maxEntries : expectedEntries(text));
    state->cursor.text = text;
    state->cursor.from = text.data();
    state->cursor.validate = validate;
    state->forcedOrder = options.dateOrder;
    state->textBytes = text.size();
    return ChatParse(std::move(state));
#if defined(__cpp_exceptions)
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return ChatParse(ParseStatus::OutOfMemory);
#endif
}

void TextArena::shrink(std::size_t size) noexcept {
  if (size >= size_) return;
  if (size == 0) {
    std::free(std::exchange(data_, nullptr));
  } else if (void* smaller = std::realloc(data_, size)) {
    data_ = static_cast<char*>(smaller); // a smaller block stays where it is, and the rest is freed
  }
  size_ = size;
}

std::size_t detail::maxEntries(std::string_view text) noexcept {
  return entryLinesIn(text, 0, text.size());
}

std::size_t detail::entryLinesIn(std::string_view text, std::size_t from, std::size_t to) noexcept {
  auto mayOpen = [](char first) {
    const auto b = static_cast<unsigned char>(first);
    return b == '[' || isAsciiDigit(b) || b >= 0x80;
  };
  std::size_t lines = from == 0 && to > 0 && mayOpen(text[0]) ? 1 : 0;
  const char* p = text.data() + from;
  const char* const stop = text.data() + to;
  const char* const end = text.data() + text.size(); // a feed's next line may start past `to`
  // The line feeds of eight bytes at once: a call to memchr per line costs more than the line's short scan,
  // and in WebAssembly memchr looks at four bytes a step. Each byte's test is exact (no borrow crosses bytes).
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t LOWS = 0x7F7F7F7F7F7F7F7Full, HIGHS = 0x8080808080808080ull;
  constexpr std::uint64_t FEEDS = 0x0A0A0A0A0A0A0A0Aull;
  for (; stop - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ FEEDS;
    for (std::uint64_t feeds = ~(((x & LOWS) + LOWS) | x) & HIGHS; feeds != 0; feeds &= feeds - 1) {
      const char* const next = p + std::countr_zero(feeds) / 8 + 1;
      if (next != end && mayOpen(*next)) ++lines;
    }
  }
  for (; p != stop; ++p) {
    if (*p == '\n' && p + 1 != end && mayOpen(p[1])) ++lines;
  }
  return lines;
}

ParsedChat detail::refusedChat(ParseStatus status) noexcept {
  ParsedChat chat;
  chat.status = status;
  return chat;
}

// The fresh block is not zeroed: every byte of the arena is written before it is read. The text is read
// where it is, without a first copy of it.
ChatParse detail::startApart(std::string_view text, const ParseOptions& options, bool validate,
                             std::optional<std::size_t> maxEntries) noexcept {
  if (!chatTextLengthFits(text.size())) return ChatParse::refused(ParseStatus::TooLarge);
  auto* const block = static_cast<char*>(text.empty() ? nullptr : std::malloc(text.size()));
  if (block == nullptr && !text.empty()) return ChatParse::refused(ParseStatus::OutOfMemory);
  return startParse(TextArena{block, text.size()}, text, options, validate, maxEntries);
}

ParsedChat detail::parseApart(std::string_view text, const ParseOptions& options, bool validate,
                              std::optional<std::size_t> maxEntries) noexcept {
  return startApart(text, options, validate, maxEntries).finish();
}

ParsedChat detail::parseInPlace(char* block, std::size_t length, const ParseOptions& options, bool validate,
                                std::optional<std::size_t> maxEntries) noexcept {
  return startParse(TextArena{block, length}, {block, length}, options, validate, maxEntries).finish();
}

ChatParse ChatParse::refused(ParseStatus status) noexcept {
  return ChatParse(status);
}

ChatParse ChatParse::apart(std::string_view text, const ParseOptions& options) noexcept {
  return detail::startApart(text, options, true, std::nullopt);
}

ChatParse ChatParse::inPlace(char* block, std::size_t length, const ParseOptions& options) noexcept {
  return detail::startParse(TextArena{block, length}, {block, length}, options, true, std::nullopt);
}

ParsedChat parseChatTextInPlace(char* block, std::size_t length, const ParseOptions& options) noexcept {
  return detail::parseInPlace(block, length, options, true, std::nullopt);
}

ParsedChat parseChatText(std::string_view input, const ParseOptions& options) noexcept {
  return detail::parseApart(input, options, true, std::nullopt);
}

ParsedChat detail::parseValidChatText(std::string_view text, const ParseOptions& options) noexcept {
  return detail::parseApart(text, options, false, std::nullopt);
}

} // namespace charlario
