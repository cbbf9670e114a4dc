// The file-drop bridge: what the page is told about files dragged onto the window, and their tokens.
//
// WebKitGTK does not give the page the files of a native drop, so the toolkit layer reports the native drag to
// this bridge (data, motion, leave, drop) and the bridge tells the page through one DOM event on `window`:
//
//   window.dispatchEvent(new CustomEvent("charlario:file-drag", {detail}))
//   detail = {"phase": "enter"} | {"phase": "leave"} | {"phase": "drop", "files": [BridgedFile, …]}
//   BridgedFile = {"name": string, "size": number (bytes), "type": string, "url": string}
//
// The page's interface listens a few hundred milliseconds after the window first shows it. Until then an event waits:
// it is dispatched only while `window.__charlarioHostListeners["charlario:file-drag"]` counts a listener, and is
// otherwise pushed onto `window.__charlarioHostWaiting`, which the page dispatches when it subscribes. So a drop on
// the first frame is not lost.
//
// Only drags that carry file:// URIs are reported; a drag of text or of web links is never mentioned. Each
// dropped regular file gets a fresh token; `url` reads it read-only through the private scheme (Range too), and
// `url` + "/<start>-<end>/<name>" reads bytes [start, end) of it as a resource typed by `name` (SchemeResponder).
// ui/host/hostBridge.ts is the page's side of this contract.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drop_tokens.h"

namespace charlario::host {

inline constexpr std::string_view FILE_DRAG_EVENT = "charlario:file-drag";
/// The page's count of listeners per event type, and the events that came before any (see above).
inline constexpr std::string_view PAGE_LISTENERS = "__charlarioHostListeners";
inline constexpr std::string_view PAGE_WAITING = "__charlarioHostWaiting";

enum class FileDragPhase { enter, leave, drop };

/// A dropped file as the page sees it.
struct BridgedFileInfo {
  std::string name;
  std::uint64_t size = 0;
  std::string type;
  std::string url;
};

/// The script that dispatches the bridge's event with `phase` (and `files` for a drop); every string in it is
/// JSON-quoted.
std::string fileDragScript(FileDragPhase phase, std::span<const BridgedFileInfo> files = {});

/// The local path of a "file:" URI ("file:///p" or "file://localhost/p"), percent-decoded to raw bytes; empty
/// for any other URI, a remote host, or a path containing a NUL byte.
std::string filePathFromUri(std::string_view uri);

/// The URIs of a text/uri-list body: one per line (CRLF or LF), blank lines and "#" comments skipped.
std::vector<std::string> urisFromUriList(std::string_view text);

/// The display name of a path: its last segment as UTF-8 (invalid bytes become U+FFFD).
std::string displayNameOfPath(std::string_view path);

/// Follows the native drags over the web view and tells the page. One drag at a time; a drag is identified by
/// a number the toolkit layer gives each native drag (never 0, never reused). Call everything on the toolkit's
/// main thread.
class FileDropBridge {
 public:
  using DragId = std::uint64_t;
  using RunScript = std::function<void(const std::string& script)>;

  /// `origin` is the private origin that serves dropped files, such as "charlario://app".
  FileDropBridge(DropTokenTable& tokens, std::string origin, RunScript runScript);

  /// The drag's URI list arrived. Tells the page "enter" when it holds file URIs and the page was not told yet.
  void dataReceived(DragId drag, std::span<const std::string> uris);
  /// The pointer moved over the view. Tells "enter" again after a leave when the file paths are known.
  void motion(DragId drag);
  /// The pointer left the view without dropping. Tells "leave" when "enter" was told.
  void left(DragId drag);
  /// The drag was dropped on the view. Registers every regular file and tells "drop" with them; a file drag
  /// whose paths are all gone or not regular files still gets "drop" with no files, so the page settles.
  void dropped(DragId drag);

  /// Whether the page has been told "enter" for the current drag and nothing since.
  bool told() const noexcept { return told_; }
  /// Whether the drag's data named at least one local file.
  bool carriesFiles(DragId drag) const noexcept { return drag == drag_ && !paths_.empty(); }

 private:
  void startDrag(DragId drag);
  void tell(FileDragPhase phase, std::span<const BridgedFileInfo> files = {});

  DropTokenTable& tokens_;
  std::string origin_;
  RunScript runScript_;
  DragId drag_ = 0;
  DragId finished_ = 0; ///< the last dropped drag: late data or motion of it is ignored
  std::vector<std::string> paths_;
  bool told_ = false;
};

} // namespace charlario::host
