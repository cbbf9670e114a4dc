// FileDropBridge: which drags the page hears about, the event scripts, and the files handed over.
#include "file_drop_bridge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "scheme_responder.h"
#include "temp_file.h"

namespace charlario::host {
namespace {

using testing::TempFile;

// Percent-encodes every byte except letters, digits, "/", "-", "_" and "." as %XX in uppercase
// hex. filePathFromUri then decodes the temporary file's path back to the same bytes.
std::string fileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
      uri += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    }
  }
  return uri;
}

/// How every event script begins: dispatched while the page listens, kept for it until then.
const std::string SEND =
    "(function(w,e){var n=w.__charlarioHostListeners;if(n&&n[e.type]>0)w.dispatchEvent(e);else"
    "(w.__charlarioHostWaiting||(w.__charlarioHostWaiting=[])).push(e)})(window,new CustomEvent("
    "\"charlario:file-drag\",{detail:";

// The bridge writes each event script into scripts_ through its callback. It registers files in
// tokens_, which the tests read back directly.
class FileDropBridgeTest : public ::testing::Test {
 protected:
  DropTokenTable tokens_;
  std::vector<std::string> scripts_;
  FileDropBridge bridge_{tokens_, "charlario://app", [this](const std::string& s) { scripts_.push_back(s); }};

  // The full script: the shared prefix, the detail, then the closing of the CustomEvent options
  // and of the call.
  static std::string event(const std::string& detail) { return SEND + detail + "}));"; }
};

// Data for drag 1 sends one enter; the motions after it send nothing more. The drop then sends one
// script listing the file with its size read from disk.
TEST_F(FileDropBridgeTest, TellsEnterAndDropWithTheFiles) {
  const TempFile file(std::string(1234, 'x'));
  const std::vector<std::string> uris{fileUri(file.path())};
  bridge_.dataReceived(1, uris);
  bridge_.motion(1);
  bridge_.motion(1);
  bridge_.dropped(1);
  ASSERT_EQ(scripts_.size(), 2u);
  EXPECT_EQ(scripts_[0], event(R"({"phase":"enter"})"));
  const std::string& drop = scripts_[1];
  const std::string name = displayNameOfPath(file.path());
  const std::string prefix = SEND + R"({"phase":"drop","files":[{"name":")" + name +
                             R"(","size":1234,"type":"application/zip","url":"charlario://app/__host/drop/)";
  EXPECT_TRUE(drop.starts_with(prefix)) << drop;
  EXPECT_TRUE(drop.ends_with(R"("}]}}));)")) << drop;
  // The expected length allows exactly 64 characters between the prefix and the closing text, so
  // the URL ends with the bare token.
  EXPECT_EQ(drop.size(), prefix.size() + 64 + std::string_view(R"("}]}}));)").size());
  // The URL's token opens exactly this file.
  const std::size_t at = drop.find(DROP_PATH_PREFIX);
  ASSERT_NE(at, std::string::npos);
  const std::string token = drop.substr(at + DROP_PATH_PREFIX.size(), 64);
  ASSERT_NE(tokens_.find(token), nullptr);
  EXPECT_EQ(tokens_.find(token)->path, file.path());
  EXPECT_EQ(tokens_.find(token)->size, 1234u);
}

// Only file URIs count. With links alone there is no enter, leave or drop, and a second drag with
// no data sends nothing either. No tokens are made.
TEST_F(FileDropBridgeTest, SaysNothingAboutTextOrLinks) {
  const std::vector<std::string> links{"https://example.com/a.zip", "mailto:ana@example.com"};
  bridge_.dataReceived(1, links);
  bridge_.motion(1);
  bridge_.left(1);
  bridge_.motion(1);
  bridge_.dropped(1);
  bridge_.motion(2);
  bridge_.dropped(2);
  EXPECT_TRUE(scripts_.empty());
  EXPECT_EQ(tokens_.size(), 0u);
}

// Enter, then one leave: a second leave while not entered is dropped. A motion after the leave
// enters again. After the drop, told() is false.
TEST_F(FileDropBridgeTest, LeaveAndComeBack) {
  const TempFile file("abc");
  const std::vector<std::string> uris{fileUri(file.path())};
  bridge_.dataReceived(1, uris);
  bridge_.left(1);
  bridge_.left(1); // a second leave is not told
  bridge_.motion(1);
  bridge_.dropped(1);
  ASSERT_EQ(scripts_.size(), 4u);
  EXPECT_EQ(scripts_[0], event(R"({"phase":"enter"})"));
  EXPECT_EQ(scripts_[1], event(R"({"phase":"leave"})"));
  EXPECT_EQ(scripts_[2], event(R"({"phase":"enter"})"));
  EXPECT_NE(scripts_[3].find(R"("phase":"drop")"), std::string::npos);
  EXPECT_FALSE(bridge_.told());
}

// Once drag 1 has dropped, more data or motion for id 1 is ignored. Data for id 2 starts a new
// drag and sends its enter.
TEST_F(FileDropBridgeTest, LateDataOfADroppedDragIsIgnored) {
  const TempFile file("abc");
  const std::vector<std::string> uris{fileUri(file.path())};
  bridge_.dataReceived(1, uris);
  bridge_.dropped(1);
  bridge_.dataReceived(1, uris);
  bridge_.motion(1);
  EXPECT_EQ(scripts_.size(), 2u);
  bridge_.dataReceived(2, uris); // the next drag is heard again
  EXPECT_EQ(scripts_.size(), 3u);
}

// Data for a new drag id while the old one was told first sends a leave for the old drag, then an
// enter for the new one.
TEST_F(FileDropBridgeTest, ANewDragSettlesTheOldOne) {
  const TempFile file("abc");
  const std::vector<std::string> uris{fileUri(file.path())};
  bridge_.dataReceived(1, uris);
  bridge_.dataReceived(2, uris);
  ASSERT_EQ(scripts_.size(), 3u);
  EXPECT_EQ(scripts_[1], event(R"({"phase":"leave"})"));
  EXPECT_EQ(scripts_[2], event(R"({"phase":"enter"})"));
}

// A folder and a missing file are skipped, but the drop is still sent with an empty list, so the
// page is not left waiting. No tokens are made.
TEST_F(FileDropBridgeTest, SkipsFoldersAndMissingFilesButStillSettles) {
  const std::vector<std::string> uris{"file:///tmp", "file:///nonexistent/charlario.zip"};
  bridge_.dataReceived(1, uris);
  bridge_.dropped(1);
  ASSERT_EQ(scripts_.size(), 2u);
  EXPECT_EQ(scripts_[1], event(R"({"phase":"drop","files":[]})"));
  EXPECT_EQ(tokens_.size(), 0u);
}

// Files keep the order of the list, the link between them is skipped, and each file gets one
// token.
TEST_F(FileDropBridgeTest, KeepsTheOrderOfSeveralFilesAndOnlyFiles) {
  const TempFile a("a"), b("bb");
  const std::vector<std::string> uris{fileUri(a.path()), "https://example.com/", fileUri(b.path())};
  bridge_.dataReceived(1, uris);
  bridge_.dropped(1);
  ASSERT_EQ(scripts_.size(), 2u);
  const std::string& drop = scripts_[1];
  const std::size_t first = drop.find(displayNameOfPath(a.path()));
  const std::size_t second = drop.find(displayNameOfPath(b.path()));
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(tokens_.size(), 2u);
}

TEST(FileDragScript, QuotesEveryString) {
  const BridgedFileInfo files[] = {{"chat \"1\" \\ \xC3\xB1\n</script>.zip", 5, "application/zip", "u\u2028"},
                                   {"\xFF.zip", 0, "", "x"}};
  EXPECT_EQ(fileDragScript(FileDragPhase::drop, files),
            SEND +
                "{\"phase\":\"drop\",\"files\":["
                "{\"name\":\"chat \\\"1\\\" \\\\ \xC3\xB1\\n</script>.zip\",\"size\":5,\"type\":\"application/zip\","
                "\"url\":\"u\\u2028\"},{\"name\":\"\xEF\xBF\xBD.zip\",\"size\":0,\"type\":\"\",\"url\":\"x\"}]}}));");
  EXPECT_EQ(fileDragScript(FileDragPhase::leave), SEND + "{\"phase\":\"leave\"}}));");
}

// Only an empty or "localhost" host is accepted, and the scheme is matched case-insensitively.
// Decoded bytes are kept even when not UTF-8. An encoded NUL, another host, a missing "//",
// another scheme or empty input gives "".
TEST(FilePathFromUri, LocalFilesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///home/ana/chat.zip", "/home/ana/chat.zip"},
      {"file://localhost/home/ana/chat.zip", "/home/ana/chat.zip"},
      {"FILE:///x", "/x"},
      {"file:///home/ana/Chat%20de%20WhatsApp%20con%20Ana.zip", "/home/ana/Chat de WhatsApp con Ana.zip"},
      {"file:///tmp/%C3%B1.zip", "/tmp/\xC3\xB1.zip"},
      {"file:///tmp/%FF.zip", "/tmp/\xFF.zip"}, // paths are bytes: kept as they are
      {"file:///tmp/a%00b", ""},
      {"file://server/share/a.zip", ""},
      {"file:relative", ""},
      {"https://example.com/a.zip", ""},
      {"", ""},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(filePathFromUri(uri), path) << uri;
}

// Lines end in CRLF or LF and are trimmed of spaces. Blank lines and lines starting with "#" are
// skipped.
TEST(UrisFromUriList, SplitsLinesAndSkipsComments) {
  EXPECT_EQ(urisFromUriList("# comment\r\nfile:///a\r\n\r\nfile:///b\n  file:///c  \r\n"),
            (std::vector<std::string>{"file:///a", "file:///b", "file:///c"}));
  EXPECT_TRUE(urisFromUriList("").empty());
}

// The last segment, ignoring a trailing slash; a name without a slash is returned whole; invalid
// bytes become U+FFFD.
TEST(DisplayNameOfPath, LastSegmentAsUtf8) {
  EXPECT_EQ(displayNameOfPath("/home/ana/chat.zip"), "chat.zip");
  EXPECT_EQ(displayNameOfPath("/home/ana/dir/"), "dir");
  EXPECT_EQ(displayNameOfPath("chat.zip"), "chat.zip");
  EXPECT_EQ(displayNameOfPath("/tmp/\xFF.zip"), "\xEF\xBF\xBD.zip");
}

} // namespace
} // namespace charlario::host
