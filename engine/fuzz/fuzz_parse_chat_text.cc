// libFuzzer target for the chat text parser: any bytes parse without failing, and the result keeps the
// parser's promises (ids without gaps, senders once each, texts inside the arena, valid UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "charlario/chat_parser.h"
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
    check(m.id == i);
    check(m.text.offset + std::size_t{m.text.length} <= chat.textArena.size());
    // A sender made only of white space trims to nothing: the message keeps its type, without a sender.
    if (m.type == MessageType::System) check(m.senderIndex == NO_SENDER);
    check(m.senderIndex == NO_SENDER || m.senderIndex < chat.senders.size());
    if (m.hasAttachment)
      check(m.attachmentFileName.offset + std::size_t{m.attachmentFileName.length} <= chat.textArena.size());
    check(detail::isValidUtf8(chat.textOf(m)) && detail::isValidUtf8(chat.attachmentOf(m)));
    check(forced.messages[i].type == m.type && forced.textOf(forced.messages[i]) == chat.textOf(m));
  }
  return 0;
}
