// Building the application context, and the window icon's pixels.
#include "app_context.h"

#include <array>
#include <stdexcept>

namespace charlario::host {
namespace {

constexpr int ICON_SIZE = 32;
constexpr int SAMPLES = 4; // per axis, for smooth edges

/// Whether the point (x, y), in 1/SAMPLES pixel units, lies on the balloon: a rounded rectangle with a tail at
/// the lower left.
constexpr bool onBalloon(int x, int y) {
  constexpr int S = SAMPLES;
  constexpr int left = 2 * S, right = 30 * S, top = 3 * S, bottom = 24 * S, radius = 7 * S;
  const int cx = x < left + radius ? left + radius : (x > right - radius ? right - radius : x);
  const int cy = y < top + radius ? top + radius : (y > bottom - radius ? bottom - radius : y);
  const bool inBox = x >= left && x <= right && y >= top && y <= bottom;
  if (inBox && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) return true;
  // Tail: the triangle (6,22) (14,22) (4,30).
  const int ax = 6 * S, ay = 22 * S, bx = 14 * S, by = 22 * S, qx = 4 * S, qy = 30 * S;
  const auto side = [](int x1, int y1, int x2, int y2, int px, int py) {
    return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
  };
  const int d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, qx, qy, x, y), d3 = side(qx, qy, ax, ay, x, y);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

/// Whether the point lies on one of the three dots inside the balloon.
constexpr bool onDot(int x, int y) {
  constexpr int S = SAMPLES;
  for (int cxPixels : {10, 16, 22}) {
    const int cx = cxPixels * S, cy = 13 * S + S / 2, r = 2 * S + S / 2;
    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) return true;
  }
  return false;
}

constexpr std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4> makeIcon() {
  std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4> pixels{};
  constexpr int balloon[3] = {0x12, 0x8C, 0x7E};
  for (int py = 0; py < ICON_SIZE; ++py) {
    for (int px = 0; px < ICON_SIZE; ++px) {
      int cover = 0, dots = 0;
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          const int x = px * SAMPLES + sx, y = py * SAMPLES + sy;
          if (onBalloon(x, y)) {
            ++cover;
            if (onDot(x, y)) ++dots;
          }
        }
      }
      const int total = SAMPLES * SAMPLES;
      std::uint8_t* p = &pixels[static_cast<std::size_t>(py * ICON_SIZE + px) * 4];
      for (int c = 0; c < 3; ++c) {
        // Premultiplied mix of white dots over the balloon colour, then un-premultiplied by coverage.
        const int mixed = cover == 0 ? 0 : (balloon[c] * (cover - dots) + 255 * dots) / cover;
        p[c] = static_cast<std::uint8_t>(mixed);
      }
      p[3] = static_cast<std::uint8_t>(cover * 255 / total);
    }
  }
  return pixels;
}

constexpr auto ICON = makeIcon();
static_assert(ICON.size() == 4096);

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
  if (context.devServer.empty()) {
    if (!findEmbeddedFile(assets, "/index.html")) {
      throw std::runtime_error("the embedded file table holds no /index.html");
    }
    context.pageOrigin = std::string(APP_ORIGIN);
    context.startUrl = context.pageOrigin + "/" + std::string(context.window.url);
  } else {
    context.pageOrigin = context.devServer;
    context.startUrl = context.devServer + "/" + std::string(context.window.url);
  }
  return context;
}

} // namespace charlario::host
