// Request resolution for the embedded table: every path that is in no form in the table yields the page.
#include "request_resolution.h"

#include <algorithm>

#include "utf8.h"

namespace charlario::host {
namespace {

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool inTable(std::span<const EmbeddedFile> table, std::string_view key) noexcept {
  return findEmbeddedFile(table, key) != nullptr;
}

} // namespace

std::string percentDecodeLossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return detail::toValidUtf8(bytes);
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
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = percentDecodeLossy(trimmed);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  for (std::string candidate :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    if (inTable(table, candidate)) return candidate;
  }
  return std::nullopt;
}

} // namespace charlario::host
