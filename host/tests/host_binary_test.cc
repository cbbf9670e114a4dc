// The shipped executable itself: without a display it fails to run, on stderr, with exit status 101.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

TEST(HostBinary, WithoutADisplayReportsTheRunFailureAndExits101) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 " + std::string(CHARLARIO_HOST_BINARY) +
                              " 2>&1 1>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string err;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) err += buf.data();
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_NE(err.find("error while running the application: cannot open display"), std::string::npos) << err;
}

TEST(HostBinary, IgnoresItsCommandLine) {
  // Arguments change nothing: the same failure without a display, no option parsing errors.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 " + std::string(CHARLARIO_HOST_BINARY) +
                              " --automation --help --version 2>&1 1>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string err;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) err += buf.data();
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_NE(err.find("error while running the application"), std::string::npos) << err;
}

}  // namespace
