// Request resolution for the embedded table: every path that is in no form in the table yields the page.
#include "request_resolution.h"

#include <algorithm>

#include "charlario/text.h"
#include "percent_decoding.h"

namespace charlario::host {
namespace {

bool inTable(std::span<const EmbeddedFile> table, std::string_view key) noexcept {
  return findEmbeddedFile(table, key) != nullptr;
}

} // namespace

// Decoded bytes may be invalid UTF-8; after sanitizing, the key that is looked up is always valid
// UTF-8.
std::string percentDecodeLossy(std::string_view text) {
  return charlario::sanitizeUtf8(percentDecode(text));
}

std::string_view uriPath(std::string_view uri) noexcept {
  const std::size_t colon = uri.find(':');
  std::string_view rest = colon == std::string_view::npos ? uri : uri.substr(colon + 1);
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
  if (rest.starts_with("//")) {
    const std::size_t slash = rest.find('/', 2);
    return slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  return rest;
}

std::optional<std::string> resolveAssetKey(std::string_view requestPath, std::span<const EmbeddedFile> table) {
  std::string_view trimmed = requestPath;
  // Example: "/docs/" becomes "docs", with candidates "/docs", "/docs.html", "/docs/index.html",
  // then "/index.html". Trimming comes before decoding, so a trailing "%2F" is not removed.
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = percentDecodeLossy(trimmed);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  for (std::string candidate :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    // The first match wins, so an exact file beats a page of the same name, and "/index.html"
    // answers every unknown path.
    if (inTable(table, candidate)) return candidate;
  }
  return std::nullopt;
}

} // namespace charlario::host
