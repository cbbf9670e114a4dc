// The application context: metadata, the main window's settings and the embedded file table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "embedded_files.h"
#include "semver.h"

namespace charlario::host {

inline constexpr std::string_view PRODUCT_NAME = "Charlario";
inline constexpr std::string_view VERSION = CHARLARIO_VERSION;
/// Reverse-domain identifier: the GApplication id and the name of the app's data and cache folders.
inline constexpr std::string_view IDENTIFIER = "com.solandria.charlario";
inline constexpr std::string_view DESCRIPTION = "Visor local de chats exportados de WhatsApp";

/// The private scheme and the origin the embedded interface is served from.
inline constexpr std::string_view SCHEME = "charlario";
inline constexpr std::string_view APP_ORIGIN = "charlario://app";

/// Settings of the one main window (logical pixels).
struct WindowConfig {
  std::string_view label = "main";
  std::string_view url = "index.html";
  std::string_view title = PRODUCT_NAME;
  int width = 1280;
  int height = 840;
  int minWidth = 800;
  int minHeight = 600;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
  bool zoomHotkeysEnabled = false;
  bool dragDropEnabled = false; ///< no native drop handler replaces the page's drag events
};

struct AppContext {
  SemVer version;
  WindowConfig window;
  std::span<const EmbeddedFile> assets;
  std::span<const std::uint8_t> icon; ///< 32 × 32 RGBA window icon
  std::string devServer;  ///< origin of a development server to load instead of the table; empty in releases
  std::string pageOrigin; ///< the origin the window shows: APP_ORIGIN, or `devServer`
  std::string startUrl;   ///< the page the window loads first
  std::string pagePolicy; ///< the Content-Security-Policy the embedded page is served with
  /// The embedded page as the window first shows it, at `startUrl`, its policy in a meta element: handed to the web
  /// view with the load, it saves the request's round trip through the private scheme (about 13 ms of the first
  /// paint). Empty with a development server.
  std::string startPage;
};

/// Builds the context from the embedded table (or a development server address, for development builds).
/// Throws std::runtime_error when the version is not a semantic version or, without a development server, the
/// table holds no "/index.html".
AppContext buildAppContext(std::span<const EmbeddedFile> assets, std::string_view devServer);

/// The 32 × 32 RGBA application icon (4096 bytes): a speech balloon.
std::span<const std::uint8_t> windowIcon() noexcept;

} // namespace charlario::host
