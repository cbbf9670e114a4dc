// What the window does when the page's process ends unexpectedly: the page comes back, and says so.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace charlario::host {

/// The query of the page loaded after its process ended: the page tells the person its chats were lost.
inline constexpr std::string_view RECOVERED_QUERY = "recovered";

/// The address to reload after a crash: `pageUrl` with RECOVERED_QUERY as its query (any query or fragment of
/// `pageUrl` is replaced).
std::string recoveredPageUrl(std::string_view pageUrl);

/// What the window says when it stops reloading a page whose process keeps ending: the primary text, then the
/// secondary one.
inline constexpr std::string_view CRASH_LOOP_TITLE = "La ventana falló varias veces seguidas y no se vuelve a cargar.";
inline constexpr std::string_view CRASH_LOOP_DETAIL =
    "Cerrá Charlario y volvé a abrirlo para seguir leyendo tus chats. Tus archivos no se modificaron.";

/// Counts the reloads after crashes, so that a page whose process dies at every load does not reload forever.
class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int MAX_RELOADS = 3;
  static constexpr std::chrono::seconds WINDOW{60};

  /// Whether to reload after a crash at `now`: yes unless MAX_RELOADS reloads happened within the WINDOW before
  /// it. A yes counts as a reload.
  bool shouldReload(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;
};

} // namespace charlario::host
