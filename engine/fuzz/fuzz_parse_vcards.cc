// Fuzzes the contact card reader: every contact has a name, output is valid UTF-8, and monograms hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "charlario/vcard.h"
#include "detail/vcard_parts.h"

namespace {

// Accepts a string only if every sequence is well-formed UTF-8, so each fuzz check below fails on
// any stray byte.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Lead byte sets the length: 0xC0, 0xC1, bare continuation bytes and 0xF5 and above give 0 and
    // are rejected.
    std::size_t len = b < 0x80                 ? 1
                      : b >= 0xC2 && b <= 0xDF ? 2
                      : b >= 0xE0 && b <= 0xEF ? 3
                      : b >= 0xF0 && b <= 0xF4 ? 4
                                               : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    // For a one-byte character `i + 1` may be past the end, so it falls back to `i`; `b1` matters
    // only for longer leads.
    const auto b1 = static_cast<unsigned char>(s[i + 1 < s.size() ? i + 1 : i]);
    // Second-byte limits reject overlong forms, surrogates and code points above U+10FFFF, e.g. E0
    // 80 80 fails because 0x80 < 0xA0.
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F)) {
      return false;
    }
    i += len;
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<charlario::Contact> contacts = charlario::parseVCards(text);
  for (const charlario::Contact& c : contacts) {
    check(!c.name.empty() && validUtf8(c.name));
    if (c.org) check(validUtf8(*c.org));
    for (const charlario::PhoneEntry& p : c.phones) check(!p.value.empty() && validUtf8(p.value));
    for (const std::string& e : c.emails) check(!e.empty() && validUtf8(e));
    if (c.photoDataUri) check(c.photoDataUri->starts_with("data:") && validUtf8(*c.photoDataUri));
    const std::string initials = charlario::initialsOf(c.name);
    check(validUtf8(initials));
  }
  check(validUtf8(charlario::contactsToJson(contacts)));
  // Decoding the whole raw input, not just card fields, must still yield valid UTF-8.
  check(validUtf8(charlario::detail::decodeQuotedPrintable(text)));
  return 0;
}
