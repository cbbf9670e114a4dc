// File-drop bridge: drag state, event scripts and the registration of dropped files.
#include "file_drop_bridge.h"

#include <sys/stat.h>

#include <algorithm>

#include "charlario/text.h"
#include "content_types.h"
#include "json.h"
#include "percent_decoding.h"
#include "scheme_responder.h"

namespace charlario::host {
namespace {

// Values outside the enum fall back to "leave", which sets the page to no drag.
std::string_view phaseName(FileDragPhase phase) noexcept {
  switch (phase) {
    case FileDragPhase::enter: return "enter";
    case FileDragPhase::leave: return "leave";
    case FileDragPhase::drop: return "drop";
  }
  return "leave";
}

// The comparison folds only `text`, so `prefix` must be lowercase.
bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (charlario::asciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

} // namespace

// Only the drop phase carries the files. The enter and leave events have just a phase.
std::string fileDragScript(FileDragPhase phase, std::span<const BridgedFileInfo> files) {
  std::string detail = "{\"phase\":" + jsonQuote(phaseName(phase));
  if (phase == FileDragPhase::drop) {
    detail += ",\"files\":[";
    bool first = true;
    for (const auto& f : files) {
      if (!first) detail += ',';
      first = false;
      detail += "{\"name\":" + jsonQuote(f.name) + ",\"size\":" + std::to_string(f.size) +
                ",\"type\":" + jsonQuote(f.type) + ",\"url\":" + jsonQuote(f.url) + "}";
    }
    detail += "]";
  }
  detail += "}";
  const std::string listeners(PAGE_LISTENERS), waiting(PAGE_WAITING);
  // The script dispatches the event now if the page's listener count for that event type is above
  // zero. Otherwise it queues the event in a window array, which it creates if needed, so that
  // events sent before the page listens are not lost.
  return "(function(w,e){var n=w." + listeners + ";if(n&&n[e.type]>0)w.dispatchEvent(e);else(w." + waiting + "||(w." +
         waiting + "=[])).push(e)})(window,new CustomEvent(" + jsonQuote(FILE_DRAG_EVENT) + ",{detail:" + detail +
         "}));";
}

std::string filePathFromUri(std::string_view uri) {
  // The scheme is matched without regard to case.
  if (!startsWithNoCase(uri, "file://")) return {};
  std::string_view rest = uri.substr(7);
  if (startsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/')) return {};
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
  std::string path = percentDecode(rest);
  // A decoded NUL is rejected because the path is later handed to stat as a C string, where the
  // NUL would cut it short.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

std::vector<std::string> urisFromUriList(std::string_view text) {
  std::vector<std::string> uris;
  std::size_t start = 0;
  // The `<=` also reads a last line that has no newline. Each pass moves `start` past its line,
  // and `start` ends at size + 1.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // Blank lines and lines starting with '#' (comments in a uri-list) are skipped.
    if (!line.empty() && !line.starts_with('#')) uris.emplace_back(line);
    start = end + 1;
  }
  return uris;
}

std::string displayNameOfPath(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return charlario::sanitizeUtf8(name);
}

FileDropBridge::FileDropBridge(DropTokenTable& tokens, std::string origin, RunScript runScript)
    : tokens_(tokens), origin_(std::move(origin)), runScript_(std::move(runScript)) {}

void FileDropBridge::startDrag(DragId drag) {
  // Repeated calls for the same drag keep its state.
  if (drag == drag_) return;
  // A new drag while the page still thinks one is over it: settle the page first.
  if (told_) tell(FileDragPhase::leave);
  drag_ = drag;
  paths_.clear();
}

void FileDropBridge::dataReceived(DragId drag, std::span<const std::string> uris) {
  // Data that arrives late for a drag already dropped is ignored, so it cannot restart that drag.
  if (drag == finished_) return;
  startDrag(drag);
  // Each delivery replaces the earlier list rather than adding to it.
  paths_.clear();
  for (const auto& uri : uris) {
    std::string path = filePathFromUri(uri);
    if (!path.empty()) paths_.push_back(std::move(path));
  }
  // Enter is sent only once there are file paths, and only if the page is not already in a drag.
  if (!paths_.empty() && !told_) tell(FileDragPhase::enter);
}

void FileDropBridge::motion(DragId drag) {
  // After a leave, motion over the window announces enter again when file paths are known.
  if (drag != finished_ && drag == drag_ && !paths_.empty() && !told_) tell(FileDragPhase::enter);
}

void FileDropBridge::left(DragId drag) {
  if (drag == drag_ && told_) tell(FileDragPhase::leave);
}

void FileDropBridge::dropped(DragId drag) {
  // A drop counts as a file drop when paths are known for this drag or the page was already told
  // enter.
  const bool wasFileDrag = drag == drag_ && (!paths_.empty() || told_);
  // A drop for some other drag brings no paths.
  std::vector<std::string> paths = drag == drag_ ? std::move(paths_) : std::vector<std::string>{};
  drag_ = 0;
  // Recording the finished drag makes dataReceived and motion ignore any later events for it.
  finished_ = drag;
  paths_.clear();
  if (!wasFileDrag) {
    // A drop with no files still closes any enter the page was shown.
    if (told_) tell(FileDragPhase::leave);
    return;
  }
  std::vector<BridgedFileInfo> files;
  // The drop is started before any file is added, so all files of this drop are kept or forgotten
  // together.
  tokens_.beginDrop();
  for (auto& path : paths) {
    struct stat st {};
    // stat follows links. Missing paths and anything that is not a regular file, such as a folder,
    // are skipped.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    DroppedFile file;
    file.name = displayNameOfPath(path);
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.type = std::string(mediaTypeForFileName(file.name));
    file.path = std::move(path);
    // `info` copies the name, size and type before `file` is moved into the table.
    BridgedFileInfo info{file.name, file.size, file.type, {}};
    const std::string token = tokens_.add(std::move(file));
    // A file whose token could not be made is left out of the list the page receives.
    if (token.empty()) continue;
    info.url = origin_ + std::string(DROP_PATH_PREFIX) + token;
    files.push_back(std::move(info));
  }
  // The drop event is sent even when no file survived, and sending it resets `told_`.
  tell(FileDragPhase::drop, files);
}

void FileDropBridge::tell(FileDragPhase phase, std::span<const BridgedFileInfo> files) {
  // Only an enter leaves the page believing a drag is over it. A leave or a drop clears that.
  told_ = phase == FileDragPhase::enter;
  // Without a script runner the state still changes, but nothing reaches the page.
  if (runScript_) runScript_(fileDragScript(phase, files));
}

} // namespace charlario::host
