// contentSecurityPolicy: the shipped policy, and a cloud build's origins.
#include "content_security_policy.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace charlario::host {
namespace {

// Exact text of the policy when there are no origins or hashes, so any change in directive order,
// spacing or separators fails here.
TEST(ContentSecurityPolicy, ShippedPolicyAllowsOnlyTheAppItself) {
  EXPECT_EQ(contentSecurityPolicy(),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob: data:; "
            "media-src 'self' blob:; connect-src 'self' blob:; object-src 'none'; frame-src 'none'; base-uri 'none'; "
            "form-action 'none'");
}

// Of the six inputs, addresses are cut to their origins and the two from the same host appear
// once. The javascript: scheme, the text with "; script-src *" and the empty string are dropped.
// The origins join default-src, script-src, img-src, connect-src and frame-src, replacing
// frame-src's 'none'. media-src stays as shipped.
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

// Hashes go after 'wasm-unsafe-eval' and before the origins, in the order given.
TEST(ContentSecurityPolicy, InlineScriptsAreAllowedByTheirHashesOnly) {
  const std::string hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const std::string_view origins[] = {"https://accounts.example/gsi/client"};
  EXPECT_NE(contentSecurityPolicy(origins, hashes)
                .find("; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAAA' 'sha256-BBBB' https://accounts.example; "),
            std::string::npos);
}

// The module script with src gives no hash, and the escaped "&lt;script&gt;" text is not a tag.
// The empty script still gets its own hash, so the list has two entries in page order.
TEST(ContentSecurityPolicy, HashesOfThePageInlineScripts) {
  // The hash is over the script's text exactly as it stands between its tags (here "alert(1)" and "").
  const std::string page =
      "<head><script type=\"module\" crossorigin src=\"/assets/index-x.js\"></script><script>alert(1)</script>"
      "</head><body><script></script><p>&lt;script&gt;</p></body>";
  EXPECT_EQ(inlineScriptHashes(page),
            (std::vector<std::string>{"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='",
                                      "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"}));
  // A script with src and an unclosed script both give no hashes.
  EXPECT_TRUE(inlineScriptHashes("<script src=\"/a.js\"></script><script>unclosed").empty());
}

// The meta tag goes right after "<head>", with the policy attribute-escaped: " becomes &quot; and
// & becomes &amp;.
TEST(ContentSecurityPolicy, PolicyInTheHeadOfAPage) {
  EXPECT_EQ(withPolicyInHead("<html><head><script>x()</script></head></html>", "default-src 'self' \"&"),
            "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self' &quot;&amp;\">"
            "<script>x()</script></head></html>");
  // A page with no head gives an empty string, not the page unchanged.
  EXPECT_EQ(withPolicyInHead("<html><body></body></html>", "default-src 'self'"), "");
}

// Path and query are dropped and a port is kept. Anything that is not plain http(s) with a host
// gives an empty origin: an empty host, another scheme, a space, user info, or a quote or
// semicolon.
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
  // The URL is streamed on failure to name the failing row.
  for (const auto& c : cases) EXPECT_EQ(policyOriginOf(c.url), c.origin) << c.url;
}

} // namespace
} // namespace charlario::host
