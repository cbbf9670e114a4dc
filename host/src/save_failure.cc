// Save failures: the message text and the checks on a destination's folder.
#include "save_failure.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace charlario::host {

std::string saveFailureMessage(std::string_view name, std::string_view reason) {
  std::string message = "No pude guardar «";
  message += name;
  message += "»: ";
  message += reason.empty() ? SAVE_FAILED_REASON : reason;
  return message;
}

std::string saveProblemOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return "la carpeta no existe";
  if (!S_ISDIR(st.st_mode)) return "la carpeta no existe";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "no hay permiso para escribir en esa carpeta";
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "ya hay una carpeta con ese nombre";
    if (access(path.c_str(), W_OK) != 0) return "no hay permiso para reemplazar ese archivo";
  }
  struct statvfs fs {};
  // The superuser may also fill the blocks reserved for it; file systems without blocks (/proc) are never full.
  if (statvfs(folder.c_str(), &fs) == 0 && fs.f_blocks > 0 && (geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0) {
    return "no queda espacio en el disco";
  }
  return {};
}

} // namespace charlario::host
