// The seam between the host and a desktop toolkit: one backend per platform (GTK 3 + WebKitGTK in gtk/).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app_context.h"

namespace charlario::host {

/// A desktop web-view shell: application with the standard menu bar, the one main window with its web view,
/// the private URL scheme answered from the context's table, and the event loop.
class Shell {
 public:
  virtual ~Shell() = default;

  /// Opens the main window and runs the event loop on the calling thread, which must be the main thread,
  /// until the application ends. Returns the description of a failure to run (no display, …), or no value.
  virtual std::optional<std::string> run(AppContext& context) = 0;
};

/// The platform's shell.
std::unique_ptr<Shell> createShell();

} // namespace charlario::host
