// The web process sandbox: turned on when bubblewrap can start here.
#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace charlario::host::gtk {

/// One try of bubblewrap (at `launcher`, WebKit's own when null) with the namespaces WebKit's sandbox makes, run
/// with a program that does nothing. It starts when made, so that it runs while GTK starts, and is asked for its
/// answer when the web context is made.
class SandboxProbe {
 public:
  explicit SandboxProbe(const char* launcher = nullptr);
  ~SandboxProbe();
  SandboxProbe(const SandboxProbe&) = delete;
  SandboxProbe& operator=(const SandboxProbe&) = delete;

  /// Why bubblewrap cannot start a sandbox here, or empty when it can; waits for the try to end.
  const std::string& problem();

 private:
  GPid pid_ = 0;
  int errors_ = -1; ///< the read end of the try's standard error
  std::optional<std::string> problem_;
};

/// Turns on the web process sandbox of `context` when `probe` found that bubblewrap can make its namespaces here;
/// otherwise leaves it off and says why on standard error, and the app runs without it. Call before the context
/// starts any web process.
void enableSandbox(WebKitWebContext* context, SandboxProbe& probe);

} // namespace charlario::host::gtk
