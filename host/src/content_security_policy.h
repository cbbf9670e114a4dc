// The Content-Security-Policy the page is served with.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace charlario::host {

/// The page's policy: its own files, WebAssembly compiled from them, pictures and media from its own blob: URLs
/// (and data: pictures), no plug-in, frame, form or base change, and no inline script but those whose hash sources
/// ("'sha256-…'", see inlineScriptHashes) are in `inlineScripts`. `cloudOrigins` are the addresses of the cloud
/// service and of its sign-in provider in a cloud build (none in the shipped build); each adds its origin
/// (scheme://host[:port]) to what the page may load, connect to and frame. Addresses that are not absolute http(s)
/// URLs, or that hold characters a policy gives meaning to, are left out.
std::string contentSecurityPolicy(std::span<const std::string_view> cloudOrigins = {},
                                  std::span<const std::string> inlineScripts = {});

/// The hash sources of the inline scripts in `html` (each `<script>` element without a `src` attribute), in page
/// order: "'sha256-' + base64 of the SHA-256 of the script's text + "'"".
std::vector<std::string> inlineScriptHashes(std::string_view html);

/// `html` with `policy` as a meta element at the start of its head, where it covers everything the page loads;
/// empty when `html` has no `<head>`.
std::string withPolicyInHead(std::string_view html, std::string_view policy);

/// The origin of an absolute http(s) URL ("https://a.example:8443/x" gives "https://a.example:8443"); empty for
/// anything else, and for addresses holding white space, quotes, ";" or ",".
std::string policyOriginOf(std::string_view url);

} // namespace charlario::host
