// Save failures: the Spanish message and what stands in the way of a chosen destination.
#include "save_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_file.h"

namespace charlario::host {
namespace {

using testing::TempFile;

TEST(SaveFailure, NamesTheFileBetweenGuillemets) {
  EXPECT_EQ(saveFailureMessage("Presupuesto.pdf", "la carpeta no existe"),
            "No pude guardar «Presupuesto.pdf»: la carpeta no existe");
  EXPECT_EQ(saveFailureMessage("Tío Rubén.vcf", ""), "No pude guardar «Tío Rubén.vcf»: no se pudo escribir el archivo");
}

TEST(SaveFailure, JudgesTheDestinationsFolder) {
  const TempFile file("x", ".pdf");
  const std::string folder = file.path().substr(0, file.path().find_last_of('/'));
  EXPECT_EQ(saveProblemOf(folder + "/charlario-nuevo.pdf"), "");
  EXPECT_EQ(saveProblemOf(file.path()), ""); // replacing a file the user may write
  EXPECT_EQ(saveProblemOf("/nonexistent/charlario/x.pdf"), "la carpeta no existe");
  EXPECT_EQ(saveProblemOf(file.path() + "/x.pdf"), "la carpeta no existe"); // the "folder" is a file
  EXPECT_EQ(saveProblemOf(folder), "ya hay una carpeta con ese nombre");
}

TEST(SaveFailure, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  std::string folder = "/tmp/charlario-ro-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  chmod(folder.c_str(), 0555);
  EXPECT_EQ(saveProblemOf(folder + "/x.pdf"), "no hay permiso para escribir en esa carpeta");
  chmod(folder.c_str(), 0755);
  rmdir(folder.c_str());
}

} // namespace
} // namespace charlario::host
