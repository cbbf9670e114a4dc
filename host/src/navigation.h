// Which navigations the window follows: only its own origin; the web goes to the system browser.
#pragma once

#include <string_view>

namespace charlario::host {

enum class NavigationVerdict {
  allow,          ///< the page's own origin (and its blob: URLs)
  openExternally, ///< http, https, mailto or tel: hand to the system's default handler, never the window
  block,          ///< anything else (file:, data:, about:, other schemes): nothing happens
};

/// Classifies a navigation to `uri` from a page served at `appOrigin` ("charlario://app" or a development
/// server's "http://localhost:5173"; no trailing slash). Schemes and hosts compare case-insensitively.
NavigationVerdict classifyNavigation(std::string_view uri, std::string_view appOrigin) noexcept;

} // namespace charlario::host
