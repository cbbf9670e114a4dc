// Extension tables for content types.
#include "content_types.h"

#include <algorithm>
#include <array>
#include <utility>

#include "charlario/text.h"

namespace charlario::host {
namespace {

using TypeEntry = std::pair<std::string_view, std::string_view>;

// The keys are lowercase because equalsAsciiLower folds only the extension being looked up. The
// table is scanned in order and the first match wins.
constexpr std::array WEB_TYPES{
    TypeEntry{"html", "text/html"},        TypeEntry{"htm", "text/html"},
    TypeEntry{"js", "text/javascript"},    TypeEntry{"mjs", "text/javascript"},
    TypeEntry{"css", "text/css"},          TypeEntry{"svg", "image/svg+xml"},
    TypeEntry{"wasm", "application/wasm"}, TypeEntry{"json", "application/json"},
    TypeEntry{"map", "application/json"},  TypeEntry{"webmanifest", "application/manifest+json"},
    TypeEntry{"txt", "text/plain"},        TypeEntry{"png", "image/png"},
    TypeEntry{"jpg", "image/jpeg"},        TypeEntry{"jpeg", "image/jpeg"},
    TypeEntry{"gif", "image/gif"},         TypeEntry{"webp", "image/webp"},
    TypeEntry{"avif", "image/avif"},       TypeEntry{"ico", "image/x-icon"},
    TypeEntry{"woff", "font/woff"},        TypeEntry{"woff2", "font/woff2"},
    TypeEntry{"ttf", "font/ttf"},          TypeEntry{"otf", "font/otf"},
    TypeEntry{"mp3", "audio/mpeg"},        TypeEntry{"ogg", "audio/ogg"},
    TypeEntry{"opus", "audio/ogg"},        TypeEntry{"wav", "audio/wav"},
    TypeEntry{"mp4", "video/mp4"},         TypeEntry{"webm", "video/webm"},
};

// The archive's media types (as the page types its attachments), plus what else is dropped.
constexpr std::array FILE_TYPES{
    TypeEntry{"zip", "application/zip"}, TypeEntry{"txt", "text/plain"},      TypeEntry{"json", "application/json"},
    TypeEntry{"jpg", "image/jpeg"},      TypeEntry{"jpeg", "image/jpeg"},     TypeEntry{"png", "image/png"},
    TypeEntry{"gif", "image/gif"},       TypeEntry{"webp", "image/webp"},     TypeEntry{"heic", "image/heic"},
    TypeEntry{"mp4", "video/mp4"},       TypeEntry{"m4v", "video/mp4"},       TypeEntry{"mov", "video/quicktime"},
    TypeEntry{"3gp", "video/3gpp"},      TypeEntry{"webm", "video/webm"},     TypeEntry{"opus", "audio/ogg"},
    TypeEntry{"ogg", "audio/ogg"},       TypeEntry{"oga", "audio/ogg"},       TypeEntry{"mp3", "audio/mpeg"},
    TypeEntry{"m4a", "audio/mp4"},       TypeEntry{"aac", "audio/aac"},       TypeEntry{"wav", "audio/wav"},
    TypeEntry{"amr", "audio/amr"},       TypeEntry{"pdf", "application/pdf"}, TypeEntry{"vcf", "text/vcard"},
};

/// The extension of the last path segment, without its dot; empty when there is none.
std::string_view extensionOf(std::string_view path) noexcept {
  // Only '/' separates segments, so "a\\b.txt" counts as a single name.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // dot == 0 covers hidden names such as ".profile", which get no extension. "a.tar.gz" gives
  // "gz", and "name." gives an empty extension, which finds no type.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Only `text` is folded, so `lower` must already be lowercase. For example, "PNG" matches "png".
bool equalsAsciiLower(std::string_view text, std::string_view lower) noexcept {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                   [](char a, char b) { return charlario::asciiLower(a) == b; });
}

// The template on the array length lets both tables, which have different sizes, share this scan.
template <std::size_t N>
std::string_view lookup(const std::array<TypeEntry, N>& table, std::string_view ext) noexcept {
  // An empty extension returns at once, without scanning the table.
  if (ext.empty()) return {};
  for (const auto& [key, type] : table) {
    if (equalsAsciiLower(ext, key)) return type;
  }
  return {};
}

} // namespace

std::string_view contentTypeForPath(std::string_view path) noexcept {
  const std::string_view type = lookup(WEB_TYPES, extensionOf(path));
  // Unknown or missing extensions fall back to a generic binary type, so every path gets some
  // content type.
  return type.empty() ? std::string_view("application/octet-stream") : type;
}

// The "text/" prefix covers the html, javascript, css, plain and vcard types. The other three are
// text formats without that prefix. The comparison is case-sensitive, so it expects types as these
// tables spell them.
bool isTextContentType(std::string_view contentType) noexcept {
  return contentType.starts_with("text/") || contentType == "image/svg+xml" || contentType == "application/json" ||
         contentType == "application/manifest+json";
}

std::string_view mediaTypeForFileName(std::string_view name) noexcept {
  // There is no fallback here, so an unknown extension gives an empty type.
  return lookup(FILE_TYPES, extensionOf(name));
}

} // namespace charlario::host
