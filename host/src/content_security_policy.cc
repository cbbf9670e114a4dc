// The page's Content-Security-Policy, with the cloud build's origins.
#include "content_security_policy.h"

#include <vector>

#include "sha256.h"

namespace charlario::host {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) noexcept {
  // substr clamps to the text's length, so a text shorter than `prefix` simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (n > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    // Each 3-byte group becomes 24 bits and yields four 6-bit characters, and characters past the
    // input are '='. A final group of 1 byte gives 2 characters and "==", and one of 2 bytes gives
    // 3 characters and "=".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? ALPHABET[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

} // namespace

std::vector<std::string> inlineScriptHashes(std::string_view html) {
  std::vector<std::string> hashes;
  constexpr std::string_view OPEN = "<script", CLOSE = "</script>";
  // The loop step searches again from `at`, which the body has already moved past the closing tag.
  for (std::size_t at = html.find(OPEN); at != std::string_view::npos; at = html.find(OPEN, at)) {
    const std::size_t tagEnd = html.find('>', at);
    // An unterminated tag or a missing "</script>" stops the scan, so no later script is hashed.
    if (tagEnd == std::string_view::npos) break;
    const std::size_t end = html.find(CLOSE, tagEnd);
    if (end == std::string_view::npos) break;
    const std::string_view attributes = html.substr(at + OPEN.size(), tagEnd - at - OPEN.size());
    // The search is case-sensitive, both for "<script" and for "src=". The text hashed is every
    // byte between the tag's '>' and "</script>", untouched.
    if (attributes.find("src=") == std::string_view::npos) {
      hashes.push_back("'sha256-" + base64(sha256(html.substr(tagEnd + 1, end - tagEnd - 1))) + "'");
    }
    at = end + CLOSE.size();
  }
  return hashes;
}

std::string withPolicyInHead(std::string_view html, std::string_view policy) {
  constexpr std::string_view HEAD = "<head>";
  const std::size_t head = html.find(HEAD);
  // An exact, lowercase "<head>" is required.
  if (head == std::string_view::npos) return {};
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  // The quote and the ampersand are escaped so that the policy cannot end the attribute value
  // early.
  for (char c : policy) {
    if (c == '"') {
      meta += "&quot;";
    } else if (c == '&') {
      meta += "&amp;";
    } else {
      meta += c;
    }
  }
  meta += "\">";
  const std::size_t at = head + HEAD.size();
  // The meta element goes right after "<head>", ahead of anything else in the head.
  return std::string(html.substr(0, at)).append(meta).append(html.substr(at));
}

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
    // Controls, spaces and non-ASCII bytes are rejected, along with the policy's separators and
    // quotes. Rejecting '@' excludes addresses with user info.
    if (u <= 0x20 || u >= 0x7F || c == ';' || c == ',' || c == '\'' || c == '"' || c == '@' || c == '\\') return {};
  }
  return std::string(origin);
}

std::string contentSecurityPolicy(std::span<const std::string_view> cloudOrigins,
                                  std::span<const std::string> inlineScripts) {
  std::string scripts;
  for (const std::string& hash : inlineScripts) scripts += " " + hash;
  std::string extra;
  for (std::string_view url : cloudOrigins) {
    const std::string origin = policyOriginOf(url);
    // Origins that are empty are dropped, and each origin is added once, as " origin". This
    // leading space is what frame-src strips away with substr(1).
    if (!origin.empty() && extra.find(" " + origin) == std::string::npos) extra += " " + origin;
  }
  // connect-src takes blob: because the page reads attachments back from their addresses (contact cards).
  return "default-src 'self'" + extra + "; script-src 'self' 'wasm-unsafe-eval'" + scripts + extra +
         "; img-src 'self' blob: data:" + extra + "; media-src 'self' blob:; connect-src 'self' blob:" + extra +
         "; object-src 'none'; frame-src " + (extra.empty() ? std::string("'none'") : extra.substr(1)) +
         "; base-uri 'none'; form-action 'none'";
}

} // namespace charlario::host
