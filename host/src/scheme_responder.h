// Answers the web view's requests to the private origin: the embedded table, and dropped files by token.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drop_tokens.h"
#include "embedded_files.h"

namespace charlario::host {

/// Path prefix under which dropped files are served; a token follows it. Nothing else lives below "/__host/".
inline constexpr std::string_view DROP_PATH_PREFIX = "/__host/drop/";
inline constexpr std::string_view HOST_PATH_PREFIX = "/__host/";

struct SchemeRequest {
  std::string_view method; ///< "GET", "HEAD", …; empty counts as GET
  std::string_view path;   ///< path of the request URI, still percent-encoded, no query
  std::string_view range;  ///< value of the Range header, empty when absent
};

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

/// A part of a dropped file to send as the body.
struct FileSlice {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct SchemeResponse {
  int status = 200;
  std::string reason = "OK";
  std::string mediaType;           ///< type without parameters, for the web view's own bookkeeping
  std::vector<HttpHeader> headers; ///< Content-Type (with charset for text) included
  std::vector<std::uint8_t> body;  ///< the body, unless `file` is set
  std::optional<FileSlice> file;   ///< read the body from a dropped file instead

  /// The value of header `name` (exact case), or empty.
  std::string_view header(std::string_view name) const noexcept;
};

/// Bytes [start, end) of a dropped file, served as their own resource typed by `name`'s extension.
struct DropSlice {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string name; ///< percent-decoded
  bool operator==(const DropSlice&) const = default;
};

/// Reads what follows a token in a drop path: "/<start>-<end>/<name>" with decimal positions, start ≤ end, and
/// a non-empty, percent-encoded name of one segment. No value for anything else.
std::optional<DropSlice> parseDropSlice(std::string_view text);

class SchemeResponder {
 public:
  /// `corsOrigin` is the page's origin when it differs from the private origin (a development server), so that
  /// the page may read dropped files across origins; empty otherwise. `pagePolicy` is sent as the
  /// Content-Security-Policy of every HTML page of the table (none when empty).
  SchemeResponder(std::span<const EmbeddedFile> table, const DropTokenTable& drops, std::string corsOrigin = {},
                  std::string pagePolicy = {});

  /// Table requests resolve as `resolveAssetKey` says (never an error while the table holds "/index.html");
  /// "/__host/drop/<token>" serves that dropped file read-only with Range support (GET and HEAD only), and
  /// "/__host/drop/<token>/<start>-<end>/<name>" bytes [start, end) of it with `name`'s media type and ranges
  /// relative to the slice; a slice past the file's end, every other path below "/__host/" and every unknown
  /// token gives 404.
  SchemeResponse respond(const SchemeRequest& request) const;

 private:
  SchemeResponse respondAsset(const SchemeRequest& request) const;
  SchemeResponse respondDrop(const SchemeRequest& request) const;
  void addCors(SchemeResponse& response) const;

  std::span<const EmbeddedFile> table_;
  const DropTokenTable& drops_;
  std::string corsOrigin_;
  std::string pagePolicy_;
};

/// Reads `slice.length` bytes at `slice.offset` of `slice.path` (read-only); no value when the file cannot be
/// opened or read, fewer bytes when it has become shorter.
std::optional<std::vector<std::uint8_t>> readFileSlice(const FileSlice& slice);

} // namespace charlario::host
