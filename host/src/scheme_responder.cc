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

SchemeResponse plainStatus(int status, std::string reason) {
  SchemeResponse response;
  response.status = status;
  response.mediaType = "text/plain";
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  response.body.assign(reason.begin(), reason.end());
  response.reason = std::move(reason);
  return response;
}

std::string headerTypeFor(std::string_view mediaType) {
  std::string value(mediaType);
  if (isTextContentType(mediaType)) value += "; charset=utf-8";
  return value;
}

bool isHead(std::string_view method) noexcept {
  return method == "HEAD";
}

} // namespace

std::string_view SchemeResponse::header(std::string_view name) const noexcept {
  for (const auto& h : headers) {
    if (h.name == name) return h.value;
  }
  return {};
}

SchemeResponder::SchemeResponder(std::span<const EmbeddedFile> table, const DropTokenTable& drops,
                                 std::string corsOrigin)
    : table_(table), drops_(drops), corsOrigin_(std::move(corsOrigin)) {}

SchemeResponse SchemeResponder::respond(const SchemeRequest& request) const {
  if (request.path.starts_with(HOST_PATH_PREFIX)) {
    SchemeResponse response = respondDrop(request);
    addCors(response);
    return response;
  }
  return respondAsset(request);
}

SchemeResponse SchemeResponder::respondAsset(const SchemeRequest& request) const {
  const auto key = resolveAssetKey(request.path, table_);
  if (!key) return plainStatus(404, "Not Found");
  const EmbeddedFile* file = findEmbeddedFile(table_, *key);
  auto bytes = decompressEmbedded(*file);
  if (!bytes) return plainStatus(500, "Internal Server Error");
  SchemeResponse response;
  response.mediaType = std::string(contentTypeForPath(*key));
  response.headers.push_back({"Content-Type", headerTypeFor(response.mediaType)});
  response.headers.push_back({"Content-Length", std::to_string(bytes->size())});
  if (!isHead(request.method)) response.body = std::move(*bytes);
  return response;
}

SchemeResponse SchemeResponder::respondDrop(const SchemeRequest& request) const {
  if (request.method == "OPTIONS" && !corsOrigin_.empty()) {
    SchemeResponse response = plainStatus(204, "No Content");
    response.body.clear();
    response.headers.push_back({"Access-Control-Allow-Methods", "GET, HEAD"});
    response.headers.push_back({"Access-Control-Allow-Headers", "Range"});
    return response;
  }
  if (!request.path.starts_with(DROP_PATH_PREFIX)) return plainStatus(404, "Not Found");
  const DroppedFile* dropped = drops_.find(request.path.substr(DROP_PATH_PREFIX.size()));
  if (!dropped) return plainStatus(404, "Not Found");
  if (!request.method.empty() && request.method != "GET" && !isHead(request.method)) {
    SchemeResponse response = plainStatus(405, "Method Not Allowed");
    response.headers.push_back({"Allow", "GET, HEAD"});
    return response;
  }

  // The size now, not at the drop: ranges must be answered against the bytes that are there.
  struct stat st {};
  if (stat(dropped->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return plainStatus(404, "Not Found");
  const auto size = static_cast<std::uint64_t>(st.st_size);

  SchemeResponse response;
  response.mediaType = dropped->type.empty() ? "application/octet-stream" : dropped->type;
  response.headers.push_back({"Content-Type", response.mediaType});
  response.headers.push_back({"Accept-Ranges", "bytes"});
  response.headers.push_back({"Cache-Control", "no-store"});

  const RangeRequest range = parseRangeHeader(request.range, size);
  FileSlice slice{dropped->path, 0, size};
  switch (range.kind) {
    case RangeKind::whole: break;
    case RangeKind::unsatisfiable:
      response.status = 416;
      response.reason = "Range Not Satisfiable";
      response.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
      response.headers.push_back({"Content-Length", "0"});
      return response;
    case RangeKind::satisfiable:
      response.status = 206;
      response.reason = "Partial Content";
      response.headers.push_back({"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                       std::to_string(range.last) + "/" + std::to_string(size)});
      slice = {dropped->path, range.first, range.last - range.first + 1};
      break;
  }
  response.headers.push_back({"Content-Length", std::to_string(slice.length)});
  if (!isHead(request.method)) response.file = std::move(slice);
  return response;
}

void SchemeResponder::addCors(SchemeResponse& response) const {
  if (corsOrigin_.empty()) return;
  response.headers.push_back({"Access-Control-Allow-Origin", corsOrigin_});
  response.headers.push_back({"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"});
}

std::optional<std::vector<std::uint8_t>> readFileSlice(const FileSlice& slice) {
  const int fd = open(slice.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> out(slice.length);
  std::uint64_t done = 0;
  bool failed = false;
  while (done < slice.length) {
    const ssize_t n = pread(fd, out.data() + done, slice.length - done, static_cast<off_t>(slice.offset + done));
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  close(fd);
  if (failed) return std::nullopt;
  out.resize(done);
  return out;
}

} // namespace charlario::host
