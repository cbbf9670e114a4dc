// Suggested download names: separators and leading dots removed.
#include "download_name.h"

namespace charlario::host {

std::string safeDownloadName(std::string_view suggested) {
  std::string name;
  name.reserve(suggested.size());
  for (char c : suggested) {
    if (c == '/' || c == '\\') continue;
    if (c == '.' && name.empty()) continue;
    name += c;
  }
  return name.empty() ? std::string(DEFAULT_DOWNLOAD_NAME) : name;
}

} // namespace charlario::host
