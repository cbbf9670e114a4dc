// Which navigations the window follows: only its own origin; the web goes to the system browser.
#pragma once

#include <string>
#include <string_view>

namespace charlario::host {

enum class NavigationVerdict {
  allow,          ///< a page of the app's own origin
  download,       ///< one of the page's own blob: URLs: saved through the save dialog, never shown
  openExternally, ///< http, https, mailto or tel: hand to the system's default handler, never the window
  block,          ///< anything else (file:, data:, about:, the host's files, other schemes): nothing happens
};

/// Classifies a navigation to `uri` from a page served at `appOrigin` ("charlario://app" or a development
/// server's "http://localhost:5173"; no trailing slash). Schemes and hosts compare case-insensitively. The files
/// the host serves below "/__host/" never load as a page.
NavigationVerdict classifyNavigation(std::string_view uri, std::string_view appOrigin) noexcept;

/// What is handed to the system for `uri`: mailto: and tel: lose any query and fragment (a mail client would
/// take "?attach=…" or "&bcc=…" from them); other addresses are handed over as they are.
std::string uriForSystemHandler(std::string_view uri);

} // namespace charlario::host
