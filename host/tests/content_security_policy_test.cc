// contentSecurityPolicy: the shipped policy, and a cloud build's origins.
#include "content_security_policy.h"

#include <gtest/gtest.h>

#include <string_view>

namespace charlario::host {
namespace {

TEST(ContentSecurityPolicy, ShippedPolicyAllowsOnlyTheAppItself) {
  EXPECT_EQ(contentSecurityPolicy(),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob: data:; "
            "media-src 'self' blob:; connect-src 'self' blob:; object-src 'none'; frame-src 'none'; base-uri 'none'; "
            "form-action 'none'");
}

TEST(ContentSecurityPolicy, CloudOriginsJoinLoadsConnectionsAndFrames) {
  const std::string_view origins[] = {
      "http://127.0.0.1:40123", "http://127.0.0.1:40123/provider.js", "https://accounts.example/gsi/client",
      "javascript:alert(1)",    "https://evil.example; script-src *", ""};
  EXPECT_EQ(contentSecurityPolicy(origins),
            "default-src 'self' http://127.0.0.1:40123 https://accounts.example; "
            "script-src 'self' 'wasm-unsafe-eval' http://127.0.0.1:40123 https://accounts.example; "
            "img-src 'self' blob: data: http://127.0.0.1:40123 https://accounts.example; media-src 'self' blob:; "
            "connect-src 'self' blob: http://127.0.0.1:40123 https://accounts.example; object-src 'none'; "
            "frame-src http://127.0.0.1:40123 https://accounts.example; base-uri 'none'; form-action 'none'");
}

TEST(ContentSecurityPolicy, OriginsOfAddresses) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://api.example/v1/", "https://api.example"},
      {"https://api.example:8443?x", "https://api.example:8443"},
      {"http://localhost:5173", "http://localhost:5173"},
      {"https://", ""},
      {"ftp://files.example/", ""},
      {"https://a.example b", ""},
      {"https://user@evil.example/", ""},
      {"https://a.example';", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(policyOriginOf(c.url), c.origin) << c.url;
}

} // namespace
} // namespace charlario::host
