// Navigation policy of the window.
#include "navigation.h"

namespace charlario::host {
namespace {

char lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

/// Whether `uri` lies in `origin`: the origin followed by the end, "/", "?" or "#".
bool inOrigin(std::string_view uri, std::string_view origin) noexcept {
  if (origin.empty() || !startsWithNoCase(uri, origin)) return false;
  if (uri.size() == origin.size()) return true;
  const char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

} // namespace

NavigationVerdict classifyNavigation(std::string_view uri, std::string_view appOrigin) noexcept {
  if (inOrigin(uri, appOrigin)) return NavigationVerdict::allow;
  if (startsWithNoCase(uri, "blob:") && inOrigin(uri.substr(5), appOrigin)) return NavigationVerdict::allow;
  if (startsWithNoCase(uri, "https://") || startsWithNoCase(uri, "http://") || startsWithNoCase(uri, "mailto:") ||
      startsWithNoCase(uri, "tel:")) {
    return NavigationVerdict::openExternally;
  }
  return NavigationVerdict::block;
}

} // namespace charlario::host
