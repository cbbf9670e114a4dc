// Building the application context, and the window icon's pixels.
#include "app_context.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "content_security_policy.h"

#ifndef CHARLARIO_CLOUD_ORIGINS
#define CHARLARIO_CLOUD_ORIGINS ""
#endif

namespace charlario::host {
namespace {

// Rendered at build time from the application's icon drawing, like every other size of the icon.
constexpr std::array<std::uint8_t, 32 * 32 * 4> ICON = {
#include "window_icon.inc"
};
static_assert(ICON.size() == 4096);

/// The cloud build's service and sign-in addresses, separated by spaces; empty in the shipped build.
// NOLINTNEXTLINE(readability-redundant-string-init): a build setting, empty only in the shipped build
constexpr std::string_view CLOUD_ORIGINS = CHARLARIO_CLOUD_ORIGINS;

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    if (space != 0) out.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out;
}

} // namespace

std::span<const std::uint8_t> windowIcon() noexcept {
  return ICON;
}

AppContext buildAppContext(std::span<const EmbeddedFile> assets, std::string_view devServer) {
  AppContext context;
  const auto version = parseSemVer(VERSION);
  if (!version) throw std::runtime_error("the application version is not a semantic version");
  context.version = *version;
  context.assets = assets;
  context.icon = windowIcon();
  context.devServer = std::string(devServer);
  while (context.devServer.ends_with('/')) context.devServer.pop_back();
  std::vector<std::string> inlineScripts;
  std::string page;
  if (context.devServer.empty()) {
    const EmbeddedFile* file = findEmbeddedFile(assets, "/index.html");
    if (!file) throw std::runtime_error("the embedded file table holds no /index.html");
    const auto html = decompressEmbedded(*file);
    if (!html) throw std::runtime_error("the embedded /index.html is damaged");
    page.assign(reinterpret_cast<const char*>(html->data()), html->size());
    inlineScripts = inlineScriptHashes(page);
    context.pageOrigin = std::string(APP_ORIGIN);
    context.startUrl = context.pageOrigin + "/" + std::string(context.window.url);
  } else {
    context.pageOrigin = context.devServer;
    context.startUrl = context.devServer + "/" + std::string(context.window.url);
  }
  context.pagePolicy = contentSecurityPolicy(words(CLOUD_ORIGINS), inlineScripts);
  if (!page.empty()) context.startPage = withPolicyInHead(page, context.pagePolicy);
  return context;
}

} // namespace charlario::host
