// WebAssembly entry points of the contact card reader; each call's output is one result block the page frees.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/vcard.h"
#include "result_block.h"

extern "C" {

/// The first `maxCards` contacts of a vCard text (UTF-8). Words: the number of complete cards after them; bytes:
/// the contacts as a JSON array.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_vcard_parse(const char* text, std::uint32_t length,
                                                          std::uint32_t maxCards) {
  const charlario::FirstVCards first = charlario::parseFirstVCards({text, length}, maxCards);
  return resultBlock({static_cast<std::uint32_t>(first.moreCards)}, charlario::contactsToJson(first.contacts));
}

/// The monograms of `count` names (UTF-8 back to back, count + 1 byte offsets). Bytes: the monograms joined by LF
/// (a monogram never holds one).
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_vcard_initials_many(const char* buf, const std::uint32_t* offsets,
                                                                  std::uint32_t count) {
  std::string bytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i) bytes.push_back('\n');
    bytes += charlario::initialsOf({buf + offsets[i], offsets[i + 1] - offsets[i]});
  }
  return resultBlock({}, bytes);
}

} // extern "C"
