// Media types by file name extension: for the embedded files and for files dropped on the window.
#pragma once

#include <string_view>

namespace charlario::host {

/// The content type answered for an embedded file, by the extension of `path` (case-insensitive):
/// ".html" "text/html", ".js" "text/javascript", ".css" "text/css", ".svg" "image/svg+xml", ".wasm"
/// "application/wasm", and the other common web types; "application/octet-stream" for anything else.
std::string_view contentTypeForPath(std::string_view path) noexcept;

/// Whether responses of `contentType` are text that should carry "; charset=utf-8" in their header.
bool isTextContentType(std::string_view contentType) noexcept;

/// The media type a browser would give a dropped file named `name` (as `File.type`): ".zip"
/// "application/zip" and the common document and media types; empty when the extension is unknown.
std::string_view mediaTypeForFileName(std::string_view name) noexcept;

} // namespace charlario::host
