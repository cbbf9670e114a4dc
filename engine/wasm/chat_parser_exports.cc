// WebAssembly entry points of the chat parser: one call parses a whole chat and lays the result out in
// a few flat buffers that the page decodes in one go.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "charlario/chat_parser.h"
#include "detail/utf8.h"
#include "search_exports.h"

namespace {

using namespace charlario;

// Read by ui/engine/parseChatText.ts: keep the two in step.
struct ParseResult {
  std::uint32_t messageCount;
  std::uint32_t senderCount;
  std::uint32_t detectedOrder;     ///< 0 DMY, 1 MDY
  std::uint32_t ambiguous;         ///< 0 or 1
  const char16_t* texts;           ///< every text and sender, UTF-16, back to back
  std::uint32_t textsLength;       ///< in UTF-16 units
  const std::int32_t* fields;      ///< per message: type, sender index or -1, text start, text length,
                                   ///< attachment start or -1, attachment length (UTF-16 units)
  const double* timestamps;        ///< per message: milliseconds since the epoch
  const std::uint32_t* senderSpans; ///< per sender: start, length
  std::uint32_t searchIndex;       ///< handle of the chat's search index, 0 when none was asked for
};

struct ParseOutput {
  ParseResult header{};
  std::u16string texts;
  std::vector<std::int32_t> fields;
  std::vector<double> timestamps;
  std::vector<std::uint32_t> senderSpans;
};

/// Appends `s` to the UTF-16 buffer and returns its start.
std::int32_t put(std::u16string& texts, std::string_view s) {
  const auto start = static_cast<std::int32_t>(texts.size());
  detail::appendUtf16(texts, s);
  return start;
}

} // namespace

extern "C" {

/// Parses `length` bytes of UTF-8 at `text`; `order` is -1 for the detected order, 0 for DMY, 1 for MDY.
/// With `withSearchIndex` the chat's search index is built while its texts are still here, which spares
/// sending every text back in later. Returns a ParseResult to read and then release with
/// charlario_release_parse (the index lives on until the page disposes of it).
EMSCRIPTEN_KEEPALIVE ParseResult* charlario_parse_chat(const char* text, std::uint32_t length, std::int32_t order,
                                                      std::int32_t withSearchIndex) {
  ParseOptions options;
  if (order == 0) options.dateOrder = DateOrder::DMY;
  if (order == 1) options.dateOrder = DateOrder::MDY;
  ParsedChat chat = parseChatText(std::string_view{text, length}, options);

  auto* out = new ParseOutput;
  out->texts.reserve(chat.textArena.size() + 64);
  out->fields.resize(chat.messages.size() * 6);
  out->timestamps.resize(chat.messages.size());
  for (std::size_t i = 0; i < chat.messages.size(); ++i) {
    const Message& m = chat.messages[i];
    std::int32_t* f = &out->fields[i * 6];
    f[0] = static_cast<std::int32_t>(m.type);
    f[1] = m.senderIndex == NO_SENDER ? -1 : static_cast<std::int32_t>(m.senderIndex);
    f[2] = put(out->texts, chat.textOf(m));
    f[3] = static_cast<std::int32_t>(out->texts.size()) - f[2];
    f[4] = m.hasAttachment ? put(out->texts, chat.attachmentOf(m)) : -1;
    f[5] = m.hasAttachment ? static_cast<std::int32_t>(out->texts.size()) - f[4] : 0;
    out->timestamps[i] = static_cast<double>(m.timestamp) * 1000.0;
  }
  for (const std::string& sender : chat.senders) {
    const auto start = static_cast<std::uint32_t>(put(out->texts, sender));
    out->senderSpans.push_back(start);
    out->senderSpans.push_back(static_cast<std::uint32_t>(out->texts.size()) - start);
  }
  out->header = ParseResult{static_cast<std::uint32_t>(chat.messages.size()),
                            static_cast<std::uint32_t>(chat.senders.size()),
                            chat.detectedDateOrder == DateOrder::MDY ? 1u : 0u,
                            chat.dateOrderAmbiguous ? 1u : 0u,
                            out->texts.data(),
                            static_cast<std::uint32_t>(out->texts.size()),
                            out->fields.data(),
                            out->timestamps.data(),
                            out->senderSpans.data(),
                            withSearchIndex != 0 ? searchIndexBuildFromChat(chat) : 0u};
  return &out->header;
}

EMSCRIPTEN_KEEPALIVE void charlario_release_parse(ParseResult* result) {
  // The header is the first member, so its address is the output's.
  delete reinterpret_cast<ParseOutput*>(result);
}

/// 1 when the link pattern occurs in `length` bytes of UTF-8 at `text`.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_contains_link(const char* text, std::uint32_t length) {
  return containsLink(std::string_view{text, length}) ? 1 : 0;
}

} // extern "C"
