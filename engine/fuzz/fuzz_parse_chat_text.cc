// libFuzzer target for the chat text parser: any bytes parse without failing, the result keeps the
// parser's promises (ids without gaps, senders once each, texts inside the arena, valid UTF-8), and a
// parse in place agrees with one where the arena never comes near the text still to read, and with one taken
// in small steps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "charlario/chat_parser.h"
#include "detail/parse_valid.h"
#include "detail/utf8.h"

namespace {

#define check(ok)                                          \
  do {                                                     \
    if (!(ok)) {                                           \
      std::fprintf(stderr, "invariant failed: %s\n", #ok); \
      std::abort();                                        \
    }                                                      \
  } while (false)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace charlario;
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  const ParsedChat chat = parseChatText(text);
  const ParsedChat forced =
      parseChatText(text, {chat.detectedDateOrder == DateOrder::DMY ? DateOrder::MDY : DateOrder::DMY});

  check(chat.status == ParseStatus::Ok && forced.status == ParseStatus::Ok);
  check(forced.messages.size() == chat.messages.size());
  check(forced.detectedDateOrder == chat.detectedDateOrder && forced.dateOrderAmbiguous == chat.dateOrderAmbiguous);
  std::set<std::string_view> seen;
  for (const std::string& s : chat.senders) check(seen.insert(s).second && !s.empty());
  for (std::size_t i = 0; i < chat.messages.size(); ++i) {
    const Message& m = chat.messages[i];
    check(m.text.offset + std::size_t{m.text.length} <= chat.textArena.size());
    // A sender made only of white space trims to nothing: the message keeps its type, without a sender.
    if (m.type == MessageType::System) check(m.senderIndex == NO_SENDER);
    check(m.senderIndex == NO_SENDER || m.senderIndex < chat.senders.size());
    if (m.hasAttachment)
      check(m.attachmentFileName.offset + std::size_t{m.attachmentFileName.length} <= chat.textArena.size());
    check(detail::isValidUtf8(chat.textOf(m)) && detail::isValidUtf8(chat.attachmentOf(m)));
    check(forced.messages[i].type == m.type && forced.textOf(forced.messages[i]) == chat.textOf(m));
  }

  // The same text behind a line longer than itself: lines before the first header are dropped, so the
  // result must be the same, but the arena now trails the text by more than any line, as if it were a
  // buffer of its own. Any byte the copy overwrote before reading it shows here. Also handed over as a
  // block of its own, as the engine's page does.
  const std::string padded = std::string(size + 64, 'x') + "\n" + std::string(text);
  const ParsedChat apart = parseChatText(padded);
  char* const block = size == 0 ? nullptr : static_cast<char*>(std::malloc(size));
  if (size != 0) std::memcpy(block, data, size);
  const ParsedChat inPlace = parseChatTextInPlace(block, size);
  // The engine's page reserves the lists for the most entries the text can hold: never fewer than it has.
  const std::size_t maxEntries = detail::maxEntries(text);
  check(maxEntries >= chat.messages.size());
  char* const exact = size == 0 ? nullptr : static_cast<char*>(std::malloc(size));
  if (size != 0) std::memcpy(exact, data, size);
  const ParsedChat reserved = detail::parseInPlace(exact, size, {}, true, maxEntries);
  check(reserved.messages.capacity() == maxEntries);
  // In steps of a few bytes, their size taken from the text itself so that steps end anywhere.
  const std::size_t budget = size == 0 ? 1 : 1 + data[size - 1] % 29;
  ChatParse steps = ChatParse::apart(text);
  while (!steps.step(budget)) {
  }
  const ParsedChat stepped = steps.finish();
  for (const ParsedChat* other : {&apart, &inPlace, &reserved, &stepped}) {
    check(other->status == ParseStatus::Ok);
    check(std::string_view{other->textArena} == std::string_view{chat.textArena});
    check(other->senders == chat.senders);
    check(other->detectedDateOrder == chat.detectedDateOrder && other->dateOrderAmbiguous == chat.dateOrderAmbiguous);
    check(other->messages.size() == chat.messages.size());
    for (std::size_t i = 0; i < chat.messages.size(); ++i) {
      const Message &a = chat.messages[i], &b = other->messages[i];
      check(a.type == b.type && a.hasAttachment == b.hasAttachment && a.senderIndex == b.senderIndex);
      check(a.timestamp == b.timestamp && a.text.offset == b.text.offset && a.text.length == b.text.length);
      check(!a.hasAttachment || (a.attachmentFileName.offset == b.attachmentFileName.offset &&
                                 a.attachmentFileName.length == b.attachmentFileName.length));
    }
  }
  return 0;
}
