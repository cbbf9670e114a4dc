// CrashRecovery: the page comes back after a crash, but not in an endless loop.
#include "crash_recovery.h"

#include <gtest/gtest.h>

namespace charlario::host {
namespace {

using std::chrono::seconds;

TEST(CrashRecovery, ReloadAddressCarriesTheRecoveredQuery) {
  EXPECT_EQ(recoveredPageUrl("charlario://app/index.html"), "charlario://app/index.html?recovered");
  EXPECT_EQ(recoveredPageUrl("charlario://app/index.html?recovered#x"), "charlario://app/index.html?recovered");
  EXPECT_EQ(recoveredPageUrl("http://localhost:5173/index.html"), "http://localhost:5173/index.html?recovered");
}

TEST(CrashRecovery, StopsReloadingAPageThatKeepsCrashing) {
  CrashRecovery recovery;
  const auto t0 = CrashRecovery::Clock::time_point{} + seconds(1000);
  EXPECT_TRUE(recovery.shouldReload(t0));
  EXPECT_TRUE(recovery.shouldReload(t0 + seconds(1)));
  EXPECT_TRUE(recovery.shouldReload(t0 + seconds(2)));
  EXPECT_FALSE(recovery.shouldReload(t0 + seconds(3)));
  EXPECT_FALSE(recovery.shouldReload(t0 + seconds(59)));
  // Once the first reload is a minute old, one more is allowed.
  EXPECT_TRUE(recovery.shouldReload(t0 + seconds(60)));
  EXPECT_FALSE(recovery.shouldReload(t0 + seconds(60)));
  // A crash now and then always recovers.
  CrashRecovery rare;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(rare.shouldReload(t0 + seconds(61 * i))) << i;
}

} // namespace
} // namespace charlario::host
