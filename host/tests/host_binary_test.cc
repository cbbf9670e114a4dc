// The shipped executable itself: without a display it fails to run, on stderr, with exit status 101.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct HostRun {
  int status = -1; ///< exit status, -1 when the process did not exit normally
  std::string err; ///< what it wrote on standard error
};

/// Runs the host without a display, with `args` after its name.
HostRun runWithoutDisplay(const std::string& args) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 " +
                              std::string(CHARLARIO_HOST_BINARY) + args + " 2>&1 1>/dev/null";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) run.err += buf.data();
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

TEST(HostBinary, WithoutADisplayReportsTheRunFailureAndExits101) {
  const HostRun run = runWithoutDisplay("");
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.err.find("error while running the application: cannot open display"), std::string::npos) << run.err;
}

TEST(HostBinary, IgnoresItsCommandLine) {
  // Arguments change nothing: the same failure without a display, no option parsing errors.
  const HostRun run = runWithoutDisplay(" --automation --help --version");
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.err.find("error while running the application"), std::string::npos) << run.err;
}

} // namespace
