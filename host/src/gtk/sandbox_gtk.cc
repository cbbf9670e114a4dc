// Sandbox probe: WebKit spawns its web process through bubblewrap once the sandbox is on, and a bubblewrap that
// cannot make namespaces (no unprivileged user namespaces) would kill every web process at birth. So try the same
// namespaces once, with a program that does nothing, before turning it on.
#include "sandbox_gtk.h"

#include <string>

namespace charlario::host::gtk {
namespace {

/// Where this WebKitGTK looks for bubblewrap.
constexpr char WEBKIT_BWRAP[] = "/usr/bin/bwrap";

/// Why bubblewrap cannot start a sandbox here, or empty when it can.
std::string sandboxProblem(const char* launcher) {
  if (!g_file_test(launcher, G_FILE_TEST_IS_EXECUTABLE)) return std::string(launcher) + " is not installed";
  const gchar* argv[] = {launcher, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "true", nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr,
                    &errors, &status, &error)) {
    std::string problem = error ? error->message : "it cannot be run";
    g_clear_error(&error);
    return problem;
  }
  std::string problem;
  if (!g_spawn_check_wait_status(status, nullptr)) {
    problem = errors && *errors ? g_strstrip(errors) : "it failed";
    if (problem.empty()) problem = "it failed";
  }
  g_free(errors);
  return problem;
}

} // namespace

void enableSandbox(WebKitWebContext* context, const char* launcher) {
  const std::string problem = sandboxProblem(launcher ? launcher : WEBKIT_BWRAP);
  if (!problem.empty()) {
    g_printerr("charlario: the page runs without its sandbox: bubblewrap cannot start here (%s)\n", problem.c_str());
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

} // namespace charlario::host::gtk
