// Content types of embedded files and media types of dropped files.
#include "content_types.h"

#include <gtest/gtest.h>

namespace charlario::host {
namespace {

// The extension is matched case-insensitively on the last path segment; "/assets/a.b.c.JS" uses
// only "JS". No extension, a name that starts with a dot, an extension only on a directory, and an
// unlisted last extension such as "gz" all give application/octet-stream.
TEST(ContentTypes, EmbeddedFilesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-WRfJ7TzI.js", "text/javascript"},
      {"/assets/index-02i-hcpz.css", "text/css"},
      {"/assets/solandria-lockup-onlight-DUMv8KAh.svg", "image/svg+xml"},
      {"/assets/engine-abc.wasm", "application/wasm"},
      {"/INDEX.HTML", "text/html"},
      {"/assets/a.b.c.JS", "text/javascript"},
      {"/favicon.ico", "image/x-icon"},
      {"/font.woff2", "font/woff2"},
      {"/data.json", "application/json"},
      {"/noext", "application/octet-stream"},
      {"/.hidden", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
  };
  // The path is streamed on failure to name the failing row.
  for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeForPath(path), type) << path;
}

TEST(ContentTypes, TextTypesCarryACharset) {
  EXPECT_TRUE(isTextContentType("text/html"));
  EXPECT_TRUE(isTextContentType("text/javascript"));
  EXPECT_TRUE(isTextContentType("image/svg+xml"));
  EXPECT_FALSE(isTextContentType("application/wasm"));
  EXPECT_FALSE(isTextContentType("image/png"));
}

// Dropped files are also matched case-insensitively, but a name with no extension or an unknown
// one gives an empty string, not application/octet-stream.
TEST(ContentTypes, DroppedFilesByName) {
  EXPECT_EQ(mediaTypeForFileName("WhatsApp Chat - Ana.zip"), "application/zip");
  EXPECT_EQ(mediaTypeForFileName("CHAT.ZIP"), "application/zip");
  EXPECT_EQ(mediaTypeForFileName("nota.opus"), "audio/ogg");
  EXPECT_EQ(mediaTypeForFileName("contacto.vcf"), "text/vcard");
  EXPECT_EQ(mediaTypeForFileName("VID-20210101-WA0001.3gp"), "video/3gpp");
  EXPECT_EQ(mediaTypeForFileName("clip.MOV"), "video/quicktime");
  EXPECT_EQ(mediaTypeForFileName("PTT-20210101-WA0002.amr"), "audio/amr");
  EXPECT_EQ(mediaTypeForFileName("sin extension"), "");
  EXPECT_EQ(mediaTypeForFileName("raro.xyz"), "");
}

} // namespace
} // namespace charlario::host
