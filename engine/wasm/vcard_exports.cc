// WebAssembly entry points of the contact card reader; results go through this file's output area.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "charlario/vcard.h"

namespace {
std::string outBytes;
std::uint32_t moreCards = 0;
} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vcard_out_bytes() {
  return outBytes.data();
}

/// The first `maxCards` contacts of a vCard text (UTF-8) as a JSON array; returns its byte length. The number of
/// complete cards after them is then given by vcard_more_cards.
EMSCRIPTEN_KEEPALIVE std::uint32_t vcard_parse(const char* text, std::uint32_t length, std::uint32_t maxCards) {
  const charlario::FirstVCards first = charlario::parseFirstVCards({text, length}, maxCards);
  moreCards = static_cast<std::uint32_t>(first.moreCards);
  outBytes = charlario::contactsToJson(first.contacts);
  return static_cast<std::uint32_t>(outBytes.size());
}

/// Complete cards after the contacts of the last vcard_parse.
EMSCRIPTEN_KEEPALIVE std::uint32_t vcard_more_cards() {
  return moreCards;
}

/// The monograms of `count` names (UTF-8 back to back, count + 1 byte offsets), joined by LF (a monogram
/// never holds one); returns the byte length.
EMSCRIPTEN_KEEPALIVE std::uint32_t vcard_initials_many(const char* buf, const std::uint32_t* offsets,
                                                       std::uint32_t count) {
  outBytes.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i) outBytes.push_back('\n');
    outBytes += charlario::initialsOf({buf + offsets[i], offsets[i + 1] - offsets[i]});
  }
  return static_cast<std::uint32_t>(outBytes.size());
}

} // extern "C"
