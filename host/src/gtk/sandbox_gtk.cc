// Sandbox probe: WebKit spawns its web process through bubblewrap once the sandbox is on, and a bubblewrap that
// cannot make namespaces (no unprivileged user namespaces) would kill every web process at birth. So try the same
// namespaces once, with a program that does nothing, before turning it on. The try takes 4-7 ms, which used to
// come before the window was made; it now runs beside GTK's start.
#include "sandbox_gtk.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace charlario::host::gtk {
namespace {

/// Where this WebKitGTK looks for bubblewrap.
constexpr char WEBKIT_BWRAP[] = "/usr/bin/bwrap";

/// Everything left to read from `fd`, which is then closed.
std::string readAll(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return text;
}

} // namespace

SandboxProbe::SandboxProbe(const char* launcher) {
  if (!launcher) launcher = WEBKIT_BWRAP;
  if (!g_file_test(launcher, G_FILE_TEST_IS_EXECUTABLE)) {
    problem_ = std::string(launcher) + " is not installed";
    return;
  }
  const gchar* argv[] = {launcher, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "true", nullptr};
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                                nullptr, nullptr, &pid_, nullptr, nullptr, &errors_, &error)) {
    problem_ = error ? error->message : "it cannot be run";
    g_clear_error(&error);
    pid_ = 0;
  }
}

SandboxProbe::~SandboxProbe() {
  problem(); // reaps the try when nobody asked
}

const std::string& SandboxProbe::problem() {
  if (problem_) return *problem_;
  // Its standard error ends when it does (bubblewrap passes it on to nothing that outlives it).
  std::string errors = readAll(errors_);
  errors_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  g_spawn_close_pid(pid_);
  pid_ = 0;
  std::string problem;
  if (!g_spawn_check_wait_status(status, nullptr)) {
    gchar* said = g_strstrip(g_strdup(errors.c_str()));
    problem = *said ? said : "it failed";
    g_free(said);
  }
  problem_ = std::move(problem);
  return *problem_;
}

void enableSandbox(WebKitWebContext* context, SandboxProbe& probe) {
  const std::string& problem = probe.problem();
  if (!problem.empty()) {
    g_printerr("charlario: the page runs without its sandbox: bubblewrap cannot start here (%s)\n", problem.c_str());
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

} // namespace charlario::host::gtk
