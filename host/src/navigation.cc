// Navigation policy of the window.
#include "navigation.h"

#include <algorithm>

#include "scheme_responder.h"

namespace charlario::host {
namespace {

// Lowers only ASCII A–Z; every other byte, including each byte of a multibyte UTF-8 sequence,
// comes back unchanged.
char lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A text shorter than the prefix fails before any byte is compared.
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
  if (inOrigin(uri, appOrigin)) {
    const std::string_view path = uri.substr(appOrigin.size());
    return path.starts_with(HOST_PATH_PREFIX) ? NavigationVerdict::block : NavigationVerdict::allow;
  }
  if (startsWithNoCase(uri, "blob:") && inOrigin(uri.substr(5), appOrigin)) return NavigationVerdict::download;
  if (startsWithNoCase(uri, "https://") || startsWithNoCase(uri, "http://") || startsWithNoCase(uri, "mailto:") ||
      startsWithNoCase(uri, "tel:")) {
    return NavigationVerdict::openExternally;
  }
  return NavigationVerdict::block;
}

std::string uriForSystemHandler(std::string_view uri) {
  if (startsWithNoCase(uri, "mailto:") || startsWithNoCase(uri, "tel:")) {
    // npos is the largest size_t, so min picks whichever of "?" or "#" comes first; with neither,
    // substr keeps the whole address.
    uri = uri.substr(0, std::min(uri.find('?'), uri.find('#')));
  }
  return std::string(uri);
}

} // namespace charlario::host
