// chat-dump: the engine's command-line handle for tests, benchmarks and debugging.
//
//   chat-dump [--order DMY|MDY] [--count] FILE   the parsed chat as JSON (or a one-line summary)
//
// and the contact card and search text handles of text_handles.h.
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
#include "charlario/text.h"
#include "file_io.h"
#include "text_handles.h"

namespace {

using namespace charlario;

// Formats a count of seconds as local wall-clock time, without a zone offset. For example, 0 in a
// UTC zone gives "1970-01-01T00:00:00".
std::string localTimestamp(std::int64_t instant) {
  std::time_t t = static_cast<std::time_t>(instant);
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return out;
}

// Each message's id is its index in `chat.messages`. The attachmentFileName key appears only for
// messages with hasAttachment.
void printChat(const ParsedChat& chat, std::string& out) {
  out += "{\"messages\":[";
  for (std::size_t id = 0; id < chat.messages.size(); ++id) {
    const Message& m = chat.messages[id];
    if (id > 0) out += ',';
    out += "{\"id\":" + std::to_string(id) + ",\"timestamp\":\"" + localTimestamp(m.timestamp) + "\",\"sender\":";
    appendJsonString(out, chat.senderOf(m));
    out += ",\"type\":\"";
    out += messageTypeName(m.type);
    out += "\",\"text\":";
    appendJsonString(out, chat.textOf(m));
    if (m.hasAttachment) {
      out += ",\"attachmentFileName\":";
      appendJsonString(out, chat.attachmentOf(m));
    }
    out += '}';
  }
  out += "],\"senders\":[";
  for (std::size_t i = 0; i < chat.senders.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, chat.senders[i]);
  }
  out += "],\"detectedDateOrder\":\"";
  out += dateOrderName(chat.detectedDateOrder);
  out += "\",\"dateOrderAmbiguous\":";
  out += chat.dateOrderAmbiguous ? "true" : "false";
  out += "}\n";
}

// Exits with 2 for bad arguments, kept apart from the 1 that read and parse failures return.
int usage() {
  std::cerr << "usage: chat-dump [--order DMY|MDY] [--count] FILE\n"
               "       chat-dump --vcards FILE | --normalize | --search QUERY FILE | --highlight QUERY |"
               " --snippet QUERY\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // The text handles are tried first. runTextHandles returns -1 when the arguments name none of
  // them, and any other value is the exit code.
  if (const int rc = tools::runTextHandles(args); rc >= 0) return rc;
  ParseOptions options;
  bool countOnly = false;
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An "--order" with no value after it matches no branch and ends in usage. So do a second file
    // name and any unknown "--" option.
    if (args[i] == "--order" && i + 1 < args.size()) {
      const std::string_view order = args[++i];
      if (order != "DMY" && order != "MDY") return usage();
      // Without --order, options.dateOrder is left at its default.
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

  // Read into a block of its own and parsed in place: the text costs its size once.
  const std::optional<tools::FileBlock> input = tools::readFileBlock(file);
  if (!input) {
    std::cerr << "chat-dump: cannot read " << file << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  // The parse works on the block's own bytes instead of a second copy of the file.
  const ParsedChat chat = parseChatTextInPlace(input->data, input->size, options);
  // Any status other than TooLarge is reported as lack of memory.
  if (chat.status != ParseStatus::Ok) {
    std::cerr << "chat-dump: " << file
              << (chat.status == ParseStatus::TooLarge ? " is too large for the parser (4 GiB at most)\n"
                                                       : ": not enough memory to parse it\n");
    return 1;
  }
  std::string out;
  if (countOnly) {
    out = std::to_string(chat.messages.size()) + " messages, " + std::to_string(chat.senders.size()) + " senders, " +
          std::string(dateOrderName(chat.detectedDateOrder)) + (chat.dateOrderAmbiguous ? " (ambiguous)" : "") + '\n';
  } else {
    printChat(chat, out);
  }
  // The whole output is built first and then written to stdout in one call.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
