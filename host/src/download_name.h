// The file name a download suggests to the save dialog, made safe to offer.
#pragma once

#include <string>
#include <string_view>

namespace charlario::host {

/// Name offered when a download suggests none, or nothing of its suggestion is left.
inline constexpr std::string_view DEFAULT_DOWNLOAD_NAME = "archivo";

/// `suggested` without path separators ("/" and "\") and without leading dots, so the dialog never starts in
/// another folder nor offers a hidden file; DEFAULT_DOWNLOAD_NAME when nothing is left.
std::string safeDownloadName(std::string_view suggested);

} // namespace charlario::host
