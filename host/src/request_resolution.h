// How a request path from the web view finds its file in the embedded table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "embedded_files.h"

namespace charlario::host {

/// Percent-decodes `text` and reads the bytes as UTF-8: "%XX" with two hex digits becomes that byte, any other
/// "%" stays as it is, and every maximal invalid UTF-8 subsequence of the result becomes U+FFFD.
std::string percentDecodeLossy(std::string_view text);

/// The path of an absolute URI ("scheme://authority/path?query#fragment" gives "/path"), still percent-encoded;
/// "/" when the URI has an authority and no path, the text after "scheme:" when it has no authority.
std::string_view uriPath(std::string_view uri) noexcept;

/// The table key a request path resolves to: remove one trailing "/", percent-decode (lossy UTF-8), remove one
/// leading "/", empty becomes "index.html"; then try "/"+path, "/"+path+".html", "/"+path+"/index.html" and
/// finally "/index.html". No value only when the table holds none of them (a table without "/index.html").
std::optional<std::string> resolveAssetKey(std::string_view requestPath, std::span<const EmbeddedFile> table);

} // namespace charlario::host
