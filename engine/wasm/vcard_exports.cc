// WebAssembly entry points of the contact card reader; results go through this file's output area.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "charlario/vcard.h"

namespace {
std::string outBytes;
} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vcard_out_bytes() {
  return outBytes.data();
}

/// The contacts of a vCard text (UTF-8) as a JSON array; returns its byte length.
EMSCRIPTEN_KEEPALIVE std::uint32_t vcard_parse(const char* text, std::uint32_t length) {
  outBytes = charlario::contactsToJson(charlario::parseVCards({text, length}));
  return static_cast<std::uint32_t>(outBytes.size());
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
