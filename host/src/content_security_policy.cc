// The page's Content-Security-Policy, with the cloud build's origins.
#include "content_security_policy.h"

#include <vector>

namespace charlario::host {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string policyOriginOf(std::string_view url) {
  std::size_t start = 0;
  if (startsWith(url, "https://")) {
    start = 8;
  } else if (startsWith(url, "http://")) {
    start = 7;
  } else {
    return {};
  }
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  if (end == start) return {};
  const std::string_view origin = url.substr(0, end);
  for (char c : origin) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == ';' || c == ',' || c == '\'' || c == '"' || c == '@' || c == '\\') return {};
  }
  return std::string(origin);
}

std::string contentSecurityPolicy(std::span<const std::string_view> cloudOrigins) {
  std::string extra;
  for (std::string_view url : cloudOrigins) {
    const std::string origin = policyOriginOf(url);
    if (!origin.empty() && extra.find(" " + origin) == std::string::npos) extra += " " + origin;
  }
  // connect-src takes blob: because the page reads attachments back from their addresses (contact cards).
  return "default-src 'self'" + extra + "; script-src 'self' 'wasm-unsafe-eval'" + extra +
         "; img-src 'self' blob: data:" + extra + "; media-src 'self' blob:; connect-src 'self' blob:" + extra +
         "; object-src 'none'; frame-src " + (extra.empty() ? std::string("'none'") : extra.substr(1)) +
         "; base-uri 'none'; form-action 'none'";
}

} // namespace charlario::host
