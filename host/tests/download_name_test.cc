// safeDownloadName: what the save dialog may be offered.
#include "download_name.h"

#include <gtest/gtest.h>

namespace charlario::host {
namespace {

// Both "/" and "\" are removed and the text around them is joined ("/etc/passwd" gives
// "etcpasswd"). Leading dots go, while dots inside the name, even "..", stay. A name left empty
// becomes "archivo".
TEST(DownloadName, LosesSeparatorsAndLeadingDots) {
  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"Presupuesto asado.pdf", "Presupuesto asado.pdf"},
      {"Tío Rubén.vcf", "Tío Rubén.vcf"},
      {"../../.bashrc", "bashrc"},
      {".profile", "profile"},
      {"..\\..\\Startup\\run.bat", "Startuprun.bat"},
      {"/etc/passwd", "etcpasswd"},
      {"notas..v2.txt", "notas..v2.txt"},
      {"...", "archivo"},
      {"/", "archivo"},
      {"", "archivo"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeDownloadName(c.suggested), c.expected) << c.suggested;
}

} // namespace
} // namespace charlario::host
