// The Spanish report of a download that could not be saved, and why a chosen destination cannot be written.
#pragma once

#include <string>
#include <string_view>

namespace charlario::host {

/// Reason given when nothing more precise is known.
inline constexpr std::string_view SAVE_FAILED_REASON = "no se pudo escribir el archivo";

/// "No pude guardar «{name}»: {reason}".
std::string saveFailureMessage(std::string_view name, std::string_view reason);

/// Why a new file cannot be written at `path`, as a Spanish reason judged from the file system now: its folder
/// is missing or is not a folder, the folder or an existing file there may not be written, the disk is full.
/// Empty when nothing visibly stands in the way.
std::string saveProblemOf(const std::string& path);

} // namespace charlario::host
