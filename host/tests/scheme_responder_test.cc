// SchemeResponder: embedded files with their types, and dropped files by token with ranges.
#include "scheme_responder.h"

#include <gtest/gtest.h>

#include "temp_file.h"
#include "test_table.h"

namespace charlario::host {
namespace {

using testing::byteRamp;
using testing::shippedShapeTable;
using testing::TempFile;

// Copies the bytes into a std::string so bodies compare directly with literals and with byteRamp
// output; values above 127 carry over as char.
std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Each test gets a fresh token table and a responder over the shipped-shape table. tokens_ is
// declared first so it exists before responder_ is built from it. Tokens added later through drop
// are still answered by responder_, as the tests below rely on.
class SchemeResponderTest : public ::testing::Test {
 protected:
  DropTokenTable tokens_;
  SchemeResponder responder_{shippedShapeTable().span(), tokens_};

  // Packs method, path and Range value in that order. An empty range is what the tests use for a
  // plain whole-resource request.
  SchemeResponse get(std::string_view path, std::string_view range = {}, std::string_view method = "GET") {
    return responder_.respond({method, path, range});
  }
  // Registers the file under the name "chat.zip" with type application/zip. Each call returns a
  // new token, which the URL carries after DROP_PATH_PREFIX.
  std::string drop(const TempFile& file) { return tokens_.add({file.path(), "chat.zip", 0, "application/zip"}); }
  /// The bytes a response would send.
  static std::string bodyOf(const SchemeResponse& r) {
    // A response either carries its bytes in body or names a file piece to send. The file piece is
    // read from disk here so tests compare what would really go out. A failed read becomes
    // "<unreadable>", which turns into a mismatch rather than a crash.
    if (!r.file) return text(r.body);
    const auto bytes = readFileSlice(*r.file);
    return bytes ? text(*bytes) : "<unreadable>";
  }
};

// "/", "" and a client route like "/chat/3" all answer with the HTML page. A trailing slash on an
// asset still finds it with its own type. mediaType is the bare type, while the Content-Type
// header adds the charset.
TEST_F(SchemeResponderTest, ServesEmbeddedFilesWithTheirTypes) {
  const struct {
    const char* path;
    const char* type;
    const char* header;
    const char* start;
  } cases[] = {
      {"/", "text/html", "text/html; charset=utf-8", "<!doctype html>"},
      {"", "text/html", "text/html; charset=utf-8", "<!doctype html>"},
      {"/chat/3", "text/html", "text/html; charset=utf-8", "<!doctype html>"},
      {"/assets/index-02i-hcpz.css/", "text/css", "text/css; charset=utf-8", ":root"},
      {"/assets/index-WRfJ7TzI.js", "text/javascript", "text/javascript; charset=utf-8", "console.log"},
      {"/assets/solandria-lockup-onlight-DUMv8KAh.svg", "image/svg+xml", "image/svg+xml; charset=utf-8", "<svg"},
  };
  for (const auto& c : cases) {
    const SchemeResponse r = get(c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.mediaType, c.type) << c.path;
    EXPECT_EQ(r.header("Content-Type"), c.header) << c.path;
    EXPECT_TRUE(text(r.body).starts_with(c.start)) << c.path;
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size())) << c.path;
  }
}

// HEAD sends no body, but Content-Length still reports the page's real length rather than the
// empty body's 0.
TEST_F(SchemeResponderTest, HeadOfAnEmbeddedFileHasNoBody) {
  const SchemeResponse r = get("/index.html", {}, "HEAD");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.empty());
  EXPECT_NE(r.header("Content-Length"), "0");
}

// The policy is the fourth constructor argument. Only pages get it: the JS asset and a dropped
// file do not, even when that file is HTML. The fixture's responder, built without a policy, sends
// none.
TEST_F(SchemeResponderTest, SendsThePagePolicyWithPagesOnly) {
  SchemeResponder responder(shippedShapeTable().span(), tokens_, {}, "default-src 'self'");
  EXPECT_EQ(responder.respond({"GET", "/", {}}).header("Content-Security-Policy"), "default-src 'self'");
  EXPECT_EQ(responder.respond({"GET", "/chat/3", {}}).header("Content-Security-Policy"), "default-src 'self'");
  EXPECT_EQ(responder.respond({"GET", "/assets/index-WRfJ7TzI.js", {}}).header("Content-Security-Policy"), "");
  const TempFile file("<script>alert(1)</script>");
  const std::string token = tokens_.add({file.path(), "a.html", 0, "text/html"});
  EXPECT_EQ(responder.respond({"GET", std::string(DROP_PATH_PREFIX) + token, {}}).header("Content-Security-Policy"),
            "");
  EXPECT_EQ(get("/").header("Content-Security-Policy"), "");
}

// The single entry declares 10 original bytes over four stored bytes that do not decompress to
// them. The key exists, so the answer is 500 rather than 404.
TEST_F(SchemeResponderTest, DamagedTableEntryIsAServerError) {
  static const std::uint8_t GARBAGE[] = {1, 2, 3, 4};
  const EmbeddedFile broken[] = {{"/index.html", GARBAGE, sizeof GARBAGE, 10}};
  SchemeResponder responder(broken, tokens_);
  EXPECT_EQ(responder.respond({"GET", "/", {}}).status, 500);
}

// A dropped file answers 200 by naming the file in r.file rather than filling body. Its
// Content-Type is the one given at registration, and it advertises byte ranges.
TEST_F(SchemeResponderTest, ServesADroppedFileWhole) {
  const TempFile file(byteRamp(1000));
  const std::string token = drop(file);
  const SchemeResponse r = get(std::string(DROP_PATH_PREFIX) + token);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "application/zip");
  EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
  EXPECT_EQ(r.header("Content-Length"), "1000");
  ASSERT_TRUE(r.file);
  EXPECT_EQ(bodyOf(r), byteRamp(1000));
}

TEST_F(SchemeResponderTest, ServesRangesOfADroppedFile) {
  const std::string content = byteRamp(1000);
  const TempFile file(content);
  const std::string url = std::string(DROP_PATH_PREFIX) + drop(file);

  // Range ends are inclusive, so 10-19 is 10 bytes and the total after the slash is the file size.
  SchemeResponse r = get(url, "bytes=10-19");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.header("Content-Range"), "bytes 10-19/1000");
  EXPECT_EQ(r.header("Content-Length"), "10");
  ASSERT_TRUE(r.file);
  EXPECT_EQ(bodyOf(r), content.substr(10, 10));

  // A suffix range counts from the end: the last 100 of 1000 bytes are 900-999.
  r = get(url, "bytes=-100");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.header("Content-Range"), "bytes 900-999/1000");
  EXPECT_EQ(bodyOf(r), content.substr(900));

  // An end past the file is clamped to the last byte, 999.
  r = get(url, "bytes=990-5000");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.header("Content-Range"), "bytes 990-999/1000");
  EXPECT_EQ(bodyOf(r), content.substr(990));

  r = get(url, "bytes=1000-");
  EXPECT_EQ(r.status, 416);
  EXPECT_EQ(r.header("Content-Range"), "bytes */1000");
  EXPECT_FALSE(r.file);

  // Multi-range requests and reversed ranges are not errors; they fall back to the whole file with
  // 200.
  r = get(url, "bytes=0-1,5-6"); // lists are answered whole
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(bodyOf(r), content);

  r = get(url, "bytes=9-1"); // invalid: whole
  EXPECT_EQ(r.status, 200);
}

// HEAD reports the size from the file, with neither a file piece nor body bytes.
TEST_F(SchemeResponderTest, HeadOfADroppedFileGivesItsSize) {
  const TempFile file(byteRamp(1234));
  const SchemeResponse r = get(std::string(DROP_PATH_PREFIX) + drop(file), {}, "HEAD");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Length"), "1234");
  EXPECT_FALSE(r.file);
  EXPECT_TRUE(r.body.empty());
}

// Every path must give 404, body "Not Found" and no file. The paths are: a token differing in its
// first character (switching between 'a' and 'b' guarantees a change), the bare prefix, a trailing
// slash, a truncated token, encoded traversal, the file's real path, and other /__host paths.
TEST_F(SchemeResponderTest, RefusesTokensItDidNotHandOut) {
  const TempFile file("secret");
  const std::string token = drop(file);
  std::string other = token;
  other[0] = other[0] == 'a' ? 'b' : 'a';
  for (const std::string& path :
       {std::string(DROP_PATH_PREFIX) + other, std::string(DROP_PATH_PREFIX),
        std::string(DROP_PATH_PREFIX) + token + "/", std::string(DROP_PATH_PREFIX) + token.substr(1),
        std::string(DROP_PATH_PREFIX) + "..%2F..%2Fetc%2Fpasswd", std::string(DROP_PATH_PREFIX) + file.path(),
        std::string("/__host/"), std::string("/__host/drop"), std::string("/__host/other/") + token}) {
    const SchemeResponse r = get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_FALSE(r.file) << path;
    EXPECT_EQ(text(r.body), "Not Found") << path;
  }
}

// Only reading is allowed on dropped files, so each writing method gets 405 without touching the
// file.
TEST_F(SchemeResponderTest, DroppedFilesAreReadOnly) {
  const TempFile file("abc");
  const std::string url = std::string(DROP_PATH_PREFIX) + drop(file);
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    const SchemeResponse r = get(url, {}, method);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_FALSE(r.file);
  }
}

// The TempFile is removed when the block ends, so the token outlives its file and the request
// gives 404.
TEST_F(SchemeResponderTest, AGoneFileIsNotFound) {
  std::string url;
  {
    const TempFile file("abc");
    url = std::string(DROP_PATH_PREFIX) + drop(file);
  }
  EXPECT_EQ(get(url).status, 404);
}

// 50 bytes are appended after registration. The suffix range is resolved against 150 bytes, giving
// 140-149, which shows the size is read per request.
TEST_F(SchemeResponderTest, AnswersAgainstTheSizeNow) {
  const TempFile file(byteRamp(100));
  const std::string url = std::string(DROP_PATH_PREFIX) + drop(file);
  std::ofstream(file.path(), std::ios::binary | std::ios::app) << byteRamp(50);
  const SchemeResponse r = get(url, "bytes=-10");
  EXPECT_EQ(r.header("Content-Range"), "bytes 140-149/150");
}

// The third constructor argument is an origin. GET echoes it in Access-Control-Allow-Origin and an
// OPTIONS preflight gets 204. The fixture's responder, built without an origin, sends no such
// header.
TEST_F(SchemeResponderTest, AllowsTheDevelopmentServerToReadDroppedFiles) {
  SchemeResponder dev(shippedShapeTable().span(), tokens_, "http://localhost:5173");
  const TempFile file("abc");
  const std::string url = std::string(DROP_PATH_PREFIX) + drop(file);
  EXPECT_EQ(dev.respond({"GET", url, {}}).header("Access-Control-Allow-Origin"), "http://localhost:5173");
  EXPECT_EQ(dev.respond({"OPTIONS", url, {}}).status, 204);
  EXPECT_EQ(get(url).header("Access-Control-Allow-Origin"), "");
}

// The tail is "/from-to/name" with the name percent-decoded, and from may equal to. A decoded
// "%2F" is accepted while a literal slash in the name is refused. Missing parts, reversed or
// signed bounds, spaces, and numbers beyond 64 bits are refused.
TEST(DropSlicePath, ReadsBoundsAndName) {
  EXPECT_EQ(parseDropSlice("/10-20/VID%201.mp4"), (DropSlice{10, 20, "VID 1.mp4"}));
  EXPECT_EQ(parseDropSlice("/0-0/a"), (DropSlice{0, 0, "a"}));
  EXPECT_EQ(parseDropSlice("/5-5/%2F..mp4"), (DropSlice{5, 5, "/..mp4"}));
  for (const char* bad :
       {"", "/", "/10-20", "/10-20/", "10-20/a.mp4", "/20-10/a.mp4", "/-20/a.mp4", "/10-/a.mp4", "/+1-2/a.mp4",
        "/1-2/a/b.mp4", "/1 -2/a.mp4", "/99999999999999999999-1/a", "/0-99999999999999999999/a"}) {
    EXPECT_FALSE(parseDropSlice(bad)) << bad;
  }
}

// "/100-600/" covers bytes 100 up to but not including 600, so 500 bytes. The type comes from the
// name's extension.
TEST_F(SchemeResponderTest, ServesASliceAsItsOwnTypedResource) {
  const std::string content = byteRamp(1000);
  const TempFile file(content);
  const std::string slice = std::string(DROP_PATH_PREFIX) + drop(file) + "/100-600/VID-0001.mp4";

  SchemeResponse r = get(slice);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "video/mp4");
  EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
  EXPECT_EQ(r.header("Content-Length"), "500");
  EXPECT_EQ(bodyOf(r), content.substr(100, 500));

  // Positions are the slice's own, as a video's seeks ask for them.
  const struct {
    // from and length locate the expected bytes in the whole file. For example, bytes=0-9 on the
    // slice is file bytes 100-109.
    const char* range;
    int status;
    const char* contentRange;
    std::size_t from, length;
  } cases[] = {
      {"bytes=0-9", 206, "bytes 0-9/500", 100, 10},   {"bytes=490-", 206, "bytes 490-499/500", 590, 10},
      {"bytes=-5", 206, "bytes 495-499/500", 595, 5}, {"bytes=450-9999", 206, "bytes 450-499/500", 550, 50},
      {"bytes=500-", 416, "bytes */500", 0, 0},       {"bytes=0-1,4-5", 200, "", 100, 500},
  };
  // Ranges are clamped and checked against 500, not 1000. 450-9999 becomes 450-499, file offset
  // 550, 50 bytes. 500- gives 416, and a list gives the whole slice.
  for (const auto& c : cases) {
    r = get(slice, c.range);
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.header("Content-Range"), c.contentRange) << c.range;
    if (c.status == 416) {
      EXPECT_FALSE(r.file) << c.range;
    } else {
      EXPECT_EQ(bodyOf(r), content.substr(c.from, c.length)) << c.range;
    }
  }

  r = get(slice, {}, "HEAD");
  EXPECT_EQ(r.header("Content-Length"), "500");
  EXPECT_FALSE(r.file);
  // Each drop(file) makes a new token for the same file. .opus maps to audio/ogg, an unknown
  // extension to application/octet-stream, and 7-7 is an empty slice with length 0.
  EXPECT_EQ(get(std::string(DROP_PATH_PREFIX) + drop(file) + "/0-10/nota.opus").header("Content-Type"), "audio/ogg");
  EXPECT_EQ(get(std::string(DROP_PATH_PREFIX) + drop(file) + "/0-10/datos.xyz").header("Content-Type"),
            "application/octet-stream");
  EXPECT_EQ(get(std::string(DROP_PATH_PREFIX) + drop(file) + "/7-7/vacio.jpg").header("Content-Length"), "0");
}

// A slice ending past 1000 bytes, a reversed slice, or a malformed tail gives 404. A slice of
// exactly 0-1000 is allowed, and POST on a valid slice gives 405.
TEST_F(SchemeResponderTest, RefusesSlicesOutsideTheFileOrMalformed) {
  const TempFile file(byteRamp(1000));
  const std::string url = std::string(DROP_PATH_PREFIX) + drop(file);
  for (const char* tail :
       {"/0-1001/a.mp4", "/1000-1001/a.mp4", "/600-100/a.mp4", "/0-10", "/0-10/", "/x-10/a.mp4", "/0-10/a/b.mp4"}) {
    const SchemeResponse r = get(url + tail);
    EXPECT_EQ(r.status, 404) << tail;
    EXPECT_FALSE(r.file) << tail;
  }
  EXPECT_EQ(get(url + "/0-1000/a.mp4").status, 200);
  EXPECT_EQ(get(url + "/0-10/a.mp4", {}, "POST").status, 405);
}

// readFileSlice takes path, offset and length. Offset 256 in the ramp reads 0-9 again because the
// ramp wraps every 256 bytes. 295 plus 10 runs past the 300-byte end and yields only 5 bytes. A
// missing file yields an empty optional.
TEST(ReadFileSlice, ReadsAPieceAndCopesWithShortFiles) {
  const TempFile file(byteRamp(300));
  auto bytes = readFileSlice({file.path(), 256, 10});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(text(*bytes), byteRamp(10));
  bytes = readFileSlice({file.path(), 295, 10});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 5u);
  EXPECT_FALSE(readFileSlice({"/nonexistent/charlario", 0, 1}));
}

} // namespace
} // namespace charlario::host
