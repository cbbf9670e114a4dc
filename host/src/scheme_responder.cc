// The private origin's answers, as plain data for the toolkit layer to hand to the web view.
#include "scheme_responder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "byte_range.h"
#include "content_types.h"
#include "request_resolution.h"

namespace charlario::host {
namespace {

// Error answers carry their reason phrase as a UTF-8 text body: a 404 has the body "Not Found".
SchemeResponse plainStatus(int status, std::string reason) {
  SchemeResponse response;
  response.status = status;
  response.mediaType = "text/plain";
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  response.body.assign(reason.begin(), reason.end());
  response.reason = std::move(reason);
  return response;
}

// Only types that isTextContentType accepts get "; charset=utf-8" in the header; mediaType itself
// stays without parameters.
std::string headerTypeFor(std::string_view mediaType) {
  std::string value(mediaType);
  if (isTextContentType(mediaType)) value += "; charset=utf-8";
  return value;
}

bool isHead(std::string_view method) noexcept {
  return method == "HEAD";
}

/// A decimal number of at most 19 digits (so it fits 63 bits), nothing else.
std::optional<std::uint64_t> parsePosition(std::string_view text) noexcept {
  // Nineteen digits keep value*10+digit below 2^64, because the largest such number,
  // 9999999999999999999, is under 18446744073709551615. That is why the loop needs no overflow
  // check.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

} // namespace

// Example: "/10-20/a%20b.txt" gives start 10, end 20 and name "a b.txt". "/10-20-30/x" fails
// because the end "20-30" is not a number. A start equal to the end is accepted as an empty slice.
std::optional<DropSlice> parseDropSlice(std::string_view text) {
  if (!text.starts_with('/')) return std::nullopt;
  text.remove_prefix(1);
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view bounds = text.substr(0, slash);
  const std::string_view name = text.substr(slash + 1);
  const std::size_t dash = bounds.find('-');
  // A "/" left in the name would make it more than one segment.
  if (dash == std::string_view::npos || name.empty() || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto start = parsePosition(bounds.substr(0, dash));
  const auto end = parsePosition(bounds.substr(dash + 1));
  if (!start || !end || *end < *start) return std::nullopt;
  return DropSlice{*start, *end, percentDecodeLossy(name)};
}

std::string_view SchemeResponse::header(std::string_view name) const noexcept {
  for (const auto& h : headers) {
    if (h.name == name) return h.value;
  }
  return {};
}

SchemeResponder::SchemeResponder(std::span<const EmbeddedFile> table, const DropTokenTable& drops,
                                 std::string corsOrigin, std::string pagePolicy)
    : table_(table), drops_(drops), corsOrigin_(std::move(corsOrigin)), pagePolicy_(std::move(pagePolicy)) {}

SchemeResponse SchemeResponder::respond(const SchemeRequest& request) const {
  // Only paths below "/__host/" get CORS headers; table assets are answered without them.
  if (request.path.starts_with(HOST_PATH_PREFIX)) {
    SchemeResponse response = respondDrop(request);
    addCors(response);
    return response;
  }
  return respondAsset(request);
}

SchemeResponse SchemeResponder::respondAsset(const SchemeRequest& request) const {
  // resolveAssetKey returns a key only after finding it in the table, so the lookup below is not
  // null.
  const auto key = resolveAssetKey(request.path, table_);
  if (!key) return plainStatus(404, "Not Found");
  const EmbeddedFile* file = findEmbeddedFile(table_, *key);
  // A failure to decompress a file that is in the table is a 500, not a 404.
  auto bytes = decompressEmbedded(*file);
  if (!bytes) return plainStatus(500, "Internal Server Error");
  SchemeResponse response;
  response.mediaType = std::string(contentTypeForPath(*key));
  response.headers.push_back({"Content-Type", headerTypeFor(response.mediaType)});
  response.headers.push_back({"Content-Length", std::to_string(bytes->size())});
  // A policy binds only the document it comes with: the page, not its scripts or pictures.
  if (response.mediaType == "text/html" && !pagePolicy_.empty()) {
    response.headers.push_back({"Content-Security-Policy", pagePolicy_});
  }
  // HEAD keeps the Content-Length of the full body but sends no bytes.
  if (!isHead(request.method)) response.body = std::move(*bytes);
  return response;
}

SchemeResponse SchemeResponder::respondDrop(const SchemeRequest& request) const {
  // The preflight is answered before any token or path check, for every path below "/__host/", and
  // only when a development origin is set; respond then adds Allow-Origin to it. With no origin,
  // OPTIONS falls through and, for a known token, ends in 405.
  if (request.method == "OPTIONS" && !corsOrigin_.empty()) {
    SchemeResponse response = plainStatus(204, "No Content");
    response.body.clear();
    response.headers.push_back({"Access-Control-Allow-Methods", "GET, HEAD"});
    response.headers.push_back({"Access-Control-Allow-Headers", "Range"});
    return response;
  }
  if (!request.path.starts_with(DROP_PATH_PREFIX)) return plainStatus(404, "Not Found");
  const std::string_view rest = request.path.substr(DROP_PATH_PREFIX.size());
  const std::size_t slash = rest.find('/');
  // With no "/" after the token, substr(0, npos) is the whole rest, so "/__host/drop/abc" looks up
  // "abc".
  const DroppedFile* dropped = drops_.find(rest.substr(0, slash));
  if (!dropped) return plainStatus(404, "Not Found");
  std::optional<DropSlice> part;
  if (slash != std::string_view::npos) {
    part = parseDropSlice(rest.substr(slash));
    if (!part) return plainStatus(404, "Not Found");
  }
  // The method is checked after the token, so an unknown token gives 404 whatever the method; an
  // empty method passes as GET.
  if (!request.method.empty() && request.method != "GET" && !isHead(request.method)) {
    SchemeResponse response = plainStatus(405, "Method Not Allowed");
    response.headers.push_back({"Allow", "GET, HEAD"});
    return response;
  }

  // The size now, not at the drop: ranges must be answered against the bytes that are there.
  struct stat st {};
  // stat follows symbolic links; anything that is not a regular file at this moment, such as a
  // folder or a removed file, is 404.
  if (stat(dropped->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return plainStatus(404, "Not Found");
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  // An end equal to the file size is allowed, so a slice may reach the file's last byte.
  if (part && part->end > fileSize) return plainStatus(404, "Not Found");

  // A slice is a resource of its own: its positions, size and type are the slice's, not the file's.
  const std::uint64_t base = part ? part->start : 0;
  const std::uint64_t size = part ? part->end - part->start : fileSize;
  // A slice takes its type from the name in its URL; a whole file takes the type recorded with the
  // drop. An empty type becomes application/octet-stream.
  std::string_view type = part ? mediaTypeForFileName(part->name) : std::string_view(dropped->type);
  SchemeResponse response;
  response.mediaType = type.empty() ? "application/octet-stream" : std::string(type);
  response.headers.push_back({"Content-Type", response.mediaType});
  response.headers.push_back({"Accept-Ranges", "bytes"});
  response.headers.push_back({"Cache-Control", "no-store"});

  // Ranges are parsed against the slice's size, not the file's. Example: slice 10-20 of a 100-byte
  // file has size 10; a range that comes back as first 2, last 5 gives "bytes 2-5/10" and reads 4
  // bytes at offset 12.
  const RangeRequest range = parseRangeHeader(request.range, size);
  FileSlice slice{dropped->path, base, size};
  switch (range.kind) {
    case RangeKind::whole: break;
    case RangeKind::unsatisfiable:
      response.status = 416;
      response.reason = "Range Not Satisfiable";
      // A 416 names only the total size and carries neither body nor file.
      response.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
      response.headers.push_back({"Content-Length", "0"});
      return response;
    case RangeKind::satisfiable:
      response.status = 206;
      response.reason = "Partial Content";
      response.headers.push_back({"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                       std::to_string(range.last) + "/" + std::to_string(size)});
      // last is inclusive, hence the +1: first 2 and last 5 make 4 bytes.
      slice = {dropped->path, base + range.first, range.last - range.first + 1};
      break;
  }
  response.headers.push_back({"Content-Length", std::to_string(slice.length)});
  // HEAD gets every header, the length included, but no file to read.
  if (!isHead(request.method)) response.file = std::move(slice);
  return response;
}

void SchemeResponder::addCors(SchemeResponse& response) const {
  if (corsOrigin_.empty()) return;
  response.headers.push_back({"Access-Control-Allow-Origin", corsOrigin_});
  response.headers.push_back({"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"});
}

std::optional<std::vector<std::uint8_t>> readFileSlice(const FileSlice& slice) {
  // O_CLOEXEC keeps the descriptor from being inherited across an exec.
  const int fd = open(slice.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> out(slice.length);
  std::uint64_t done = 0;
  bool failed = false;
  while (done < slice.length) {
    // pread reads at an absolute offset, so no seek is needed; a short read loops for the rest.
    const ssize_t n = pread(fd, out.data() + done, slice.length - done, static_cast<off_t>(slice.offset + done));
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
    } else if (n == 0) {
      // Zero means end of file: the file has shrunk since the stat, and the bytes read so far are
      // returned.
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  // The descriptor is closed on every path after a successful open.
  close(fd);
  if (failed) return std::nullopt;
  // Shrinks the buffer to the bytes read when the file ended early.
  out.resize(done);
  return out;
}

} // namespace charlario::host
