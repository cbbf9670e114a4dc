// The application context: metadata, window settings, the start page, the icon.
#include "app_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "content_security_policy.h"
#include "test_table.h"

namespace charlario::host {
namespace {

// Builds from the shipped-shape table with no development-server address. Every value checked
// here, including version 0.1.0 with empty pre-release and build parts and exactly 5 assets, is
// fixed by this test, so changing a window default or the table means changing it here too.
TEST(AppContext, HoldsTheWindowSettingsAndThePage) {
  const AppContext c = buildAppContext(testing::shippedShapeTable().span(), "");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Charlario");
  EXPECT_EQ(c.window.width, 1280);
  EXPECT_EQ(c.window.height, 840);
  EXPECT_EQ(c.window.minWidth, 800);
  EXPECT_EQ(c.window.minHeight, 600);
  EXPECT_FALSE(c.window.zoomHotkeysEnabled);
  EXPECT_FALSE(c.window.dragDropEnabled);
  EXPECT_EQ(c.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(c.pageOrigin, "charlario://app");
  EXPECT_EQ(c.startUrl, "charlario://app/index.html");
  EXPECT_EQ(c.assets.size(), 5u);
  EXPECT_EQ(PRODUCT_NAME, "Charlario");
  EXPECT_EQ(DESCRIPTION, "Visor local de chats exportados de WhatsApp");
}

TEST(AppContext, DevelopmentServerReplacesTheTable) {
  const AppContext c = buildAppContext({}, "http://localhost:5173/");
  EXPECT_EQ(c.pageOrigin, "http://localhost:5173");
  EXPECT_EQ(c.startUrl, "http://localhost:5173/index.html");
}

// The table holds only a script and no "/index.html", so building throws std::runtime_error
// instead of returning a context with no page.
TEST(AppContext, RefusesATableWithoutThePage) {
  const testing::TestTable table{{"/assets/x.js", "x"}};
  EXPECT_THROW(buildAppContext(table.span(), ""), std::runtime_error);
}

// The page's one inline script must show up as a hash inside script-src, after 'self' and
// 'wasm-unsafe-eval'.
TEST(AppContext, ThePolicyAllowsThePageOwnInlineScript) {
  const testing::TestTable table{{"/index.html", "<head><script>alert(1)</script></head>"}};
  const AppContext c = buildAppContext(table.span(), "");
  EXPECT_NE(
      c.pagePolicy.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=';"),
      std::string::npos)
      << c.pagePolicy;
  // The shipped-shape table gives exactly the policy that contentSecurityPolicy() returns with no
  // arguments.
  EXPECT_EQ(buildAppContext(testing::shippedShapeTable().span(), "").pagePolicy, contentSecurityPolicy());
  // The window is handed the page itself, which carries the same policy.
  EXPECT_EQ(c.startPage, withPolicyInHead("<head><script>alert(1)</script></head>", c.pagePolicy));
  // A development-server context has an empty startPage.
  EXPECT_TRUE(buildAppContext({}, "http://localhost:5173").startPage.empty());
}

// 32 × 32 pixels × 4 channels (RGBA) gives 4096 bytes. Byte 3 is the alpha of the top-left pixel.
TEST(AppContext, IconIs32By32Rgba) {
  const auto icon = windowIcon();
  ASSERT_EQ(icon.size(), 4096u);
  EXPECT_EQ(icon[3], 0); // corner transparent
  // Pixel at row 12, column 4: (12 * 32 + 4) * 4 = 1552, and +3 selects its alpha byte.
  const std::size_t centre = (12 * 32 + 4) * 4;
  EXPECT_EQ(icon[centre + 3], 255); // balloon opaque
}

} // namespace
} // namespace charlario::host
