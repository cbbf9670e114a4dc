// chat-dump: the engine's command-line handle for tests, benchmarks and debugging.
//
//   chat-dump [--order DMY|MDY] [--count] FILE   the parsed chat as JSON (or a one-line summary)
//
// and the contact card and search text handles of text_handles.h.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"
#include "json_writer.h"
#include "text_handles.h"

namespace {

using namespace charlario;

/// The whole file, read into one buffer of its size (no growing copies: the peak-memory figures of the
/// benchmarks come from this tool).
std::optional<std::string> readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  struct stat info {};
  if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return std::nullopt;
  }
  std::string text;
  if (S_ISREG(info.st_mode) && info.st_size > 0) text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
  text.resize(got);
  // Files whose size is not known up front (pipes) are read in pieces.
  char chunk[65536];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, f)) text.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

std::string localTimestamp(std::int64_t instant) {
  std::time_t t = static_cast<std::time_t>(instant);
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return out;
}

void printChat(const ParsedChat& chat, std::string& out) {
  out += "{\"messages\":[";
  for (const Message& m : chat.messages) {
    if (m.id > 0) out += ',';
    out += "{\"id\":" + std::to_string(m.id) + ",\"timestamp\":\"" + localTimestamp(m.timestamp) + "\",\"sender\":";
    tools::appendJsonString(out, chat.senderOf(m));
    out += ",\"type\":\"";
    out += messageTypeName(m.type);
    out += "\",\"text\":";
    tools::appendJsonString(out, chat.textOf(m));
    if (m.hasAttachment) {
      out += ",\"attachmentFileName\":";
      tools::appendJsonString(out, chat.attachmentOf(m));
    }
    out += '}';
  }
  out += "],\"senders\":[";
  for (std::size_t i = 0; i < chat.senders.size(); ++i) {
    if (i > 0) out += ',';
    tools::appendJsonString(out, chat.senders[i]);
  }
  out += "],\"detectedDateOrder\":\"";
  out += dateOrderName(chat.detectedDateOrder);
  out += "\",\"dateOrderAmbiguous\":";
  out += chat.dateOrderAmbiguous ? "true" : "false";
  out += "}\n";
}

int usage() {
  std::cerr << "usage: chat-dump [--order DMY|MDY] [--count] FILE\n"
               "       chat-dump --vcards FILE | --normalize | --search QUERY FILE | --highlight QUERY |"
               " --snippet QUERY\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (const int rc = tools::runTextHandles(args); rc >= 0) return rc;
  ParseOptions options;
  bool countOnly = false;
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--order" && i + 1 < args.size()) {
      const std::string_view order = args[++i];
      if (order != "DMY" && order != "MDY") return usage();
      options.dateOrder = order == "MDY" ? DateOrder::MDY : DateOrder::DMY;
    } else if (args[i] == "--count") {
      countOnly = true;
    } else if (file.empty() && !args[i].starts_with("--")) {
      file = args[i];
    } else {
      return usage();
    }
  }
  if (file.empty()) return usage();

  const std::optional<std::string> text = readFile(file);
  if (!text) {
    std::cerr << "chat-dump: cannot read " << file << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  if (text->size() >= 0xFFFFFFF0u) {
    std::cerr << "chat-dump: " << file << " is larger than 4 GiB\n";
    return 1;
  }
  const ParsedChat chat = parseChatText(*text, options);
  std::string out;
  if (countOnly) {
    out = std::to_string(chat.messages.size()) + " messages, " + std::to_string(chat.senders.size()) + " senders, " +
          std::string(dateOrderName(chat.detectedDateOrder)) + (chat.dateOrderAmbiguous ? " (ambiguous)" : "") + '\n';
  } else {
    printChat(chat, out);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
