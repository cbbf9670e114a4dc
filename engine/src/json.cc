// JSON string literals.
#include "charlario/text.h"

namespace charlario {

// Appends `s` to `out` as a quoted JSON string, escaping quote, backslash and control bytes; bytes
// of 0x80 or more pass through unchanged, so UTF-8 text keeps its bytes.
void appendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          static constexpr char HEX[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(HEX[b >> 4]);
          out.push_back(HEX[b & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

} // namespace charlario
