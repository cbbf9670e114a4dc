// classifyNavigation: the window stays on its origin; the web opens elsewhere.
#include "navigation.h"

#include <gtest/gtest.h>

namespace charlario::host {
namespace {

TEST(Navigation, ClassifiesEveryKindOfTarget) {
  const struct {
    const char* uri;
    const char* origin;
    NavigationVerdict verdict;
  } cases[] = {
      {"charlario://app/index.html", "charlario://app", NavigationVerdict::allow},
      {"charlario://app", "charlario://app", NavigationVerdict::allow},
      {"charlario://app/#x", "charlario://app", NavigationVerdict::allow},
      {"CHARLARIO://APP/index.html", "charlario://app", NavigationVerdict::allow},
      {"blob:charlario://app/5f0c-11", "charlario://app", NavigationVerdict::download},
      {"charlario://app/__host/drop/0123abcd", "charlario://app", NavigationVerdict::block},
      {"charlario://app/__host/", "charlario://app", NavigationVerdict::block},
      {"charlario:app/index.html", "charlario://app", NavigationVerdict::block},
      {"charlario://apps/index.html", "charlario://app", NavigationVerdict::block},
      {"charlario://other/index.html", "charlario://app", NavigationVerdict::block},
      {"https://solandria.example/", "charlario://app", NavigationVerdict::openExternally},
      {"http://example.com", "charlario://app", NavigationVerdict::openExternally},
      {"HTTPS://EXAMPLE.COM", "charlario://app", NavigationVerdict::openExternally},
      {"mailto:ana@example.com", "charlario://app", NavigationVerdict::openExternally},
      {"MAILTO:ana@example.com?subject=hola", "charlario://app", NavigationVerdict::openExternally},
      {"tel:+5491155550101", "charlario://app", NavigationVerdict::openExternally},
      {"TEL:02215550198", "charlario://app", NavigationVerdict::openExternally},
      {"tel:", "charlario://app", NavigationVerdict::openExternally},
      {"telnet://example.com", "charlario://app", NavigationVerdict::block},
      {"sms:+5491155550101", "charlario://app", NavigationVerdict::block},
      {"file:///etc/passwd", "charlario://app", NavigationVerdict::block},
      {"data:text/html,hi", "charlario://app", NavigationVerdict::block},
      {"about:blank", "charlario://app", NavigationVerdict::block},
      {"javascript:alert(1)", "charlario://app", NavigationVerdict::block},
      {"blob:https://example.com/x", "charlario://app", NavigationVerdict::block},
      {"ftp://example.com/", "charlario://app", NavigationVerdict::block},
      {"", "charlario://app", NavigationVerdict::block},
      {"http://localhost:5173/", "http://localhost:5173", NavigationVerdict::allow},
      {"http://localhost:5173/index.html?x", "http://localhost:5173", NavigationVerdict::allow},
      {"http://localhost:51734/", "http://localhost:5173", NavigationVerdict::openExternally},
      {"http://localhost:5173@evil.example/", "http://localhost:5173", NavigationVerdict::openExternally},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyNavigation(c.uri, c.origin), c.verdict) << c.uri;
}

TEST(Navigation, MailAndPhoneLinksLoseTheirQueryAndFragment) {
  const struct {
    const char* uri;
    const char* handed;
  } cases[] = {
      {"mailto:amigo@ejemplo.com?bcc=otro@ejemplo.net&attach=/etc/passwd&body=hola", "mailto:amigo@ejemplo.com"},
      {"MAILTO:ana@example.com#x?y", "MAILTO:ana@example.com"},
      {"mailto:ana%40example.com", "mailto:ana%40example.com"},
      {"tel:+5491155550101?call=1", "tel:+5491155550101"},
      {"tel:02215550198#ext", "tel:02215550198"},
      {"https://ejemplo.com.ar/receta?porciones=8#paso", "https://ejemplo.com.ar/receta?porciones=8#paso"},
  };
  for (const auto& c : cases) EXPECT_EQ(uriForSystemHandler(c.uri), c.handed) << c.uri;
}

} // namespace
} // namespace charlario::host
