// chat-dump's handles for contact cards and search text:
//
//   chat-dump --vcards FILE          the contacts of a vCard file as a JSON array
//   chat-dump --normalize            the search normal form of standard input
//   chat-dump --search QUERY FILE    ids of the messages of a chat file whose search key holds QUERY
//   chat-dump --highlight QUERY      highlight runs of standard input as [{"text":…,"mark":…}]
//   chat-dump --snippet QUERY        the snippet of standard input around QUERY
//
// QUERY is trimmed and normalised first, as the interface does.
#pragma once

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"
#include "charlario/search_text.h"
#include "charlario/text.h"
#include "charlario/vcard.h"
#include "file_io.h"

namespace charlario::tools {

inline int textHandleFailure(const std::string& what) {
  std::cerr << "chat-dump: " << what << '\n';
  return 1;
}

/// Runs one of the handles above; -1 when `args` asks for none of them.
inline int runTextHandles(const std::vector<std::string_view>& args) {
  if (args.empty()) return -1;
  const std::string_view handle = args[0];
  std::string out;
  if (handle == "--vcards" && args.size() == 2) {
    std::optional<std::string> text = readFile(std::string(args[1]));
    if (!text) return textHandleFailure("cannot read " + std::string(args[1]));
    std::string_view body = *text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3); // the page's decoder drops the mark
    out = contactsToJson(parseVCards(body)) + '\n';
  } else if (handle == "--normalize" && args.size() == 1) {
    out = normalizeForSearch(readStandardInput());
  } else if (handle == "--search" && args.size() == 3) {
    const std::optional<std::string> text = readFile(std::string(args[2]));
    if (!text) return textHandleFailure("cannot read " + std::string(args[2]));
    // The chat stays: the index reads its texts where they lie. Built step by step, as the page builds it.
    const ParsedChat chat = parseChatText(*text);
    ChatSearchIndex index(chat);
    while (index.buildStep()) {
    }
    std::vector<std::uint32_t> hits;
    index.find(normalizeQuery(args[1]), hits);
    out = "[";
    for (std::size_t i = 0; i < hits.size(); ++i) out += (i ? "," : "") + std::to_string(hits[i]);
    out += "]\n";
  } else if (handle == "--highlight" && args.size() == 2) {
    const std::string text = readStandardInput();
    out = "[";
    bool first = true;
    for (const Run& r : highlightMatches(text, normalizeQuery(args[1]))) {
      out += first ? "{\"text\":" : ",{\"text\":";
      appendJsonString(out, r.text);
      out += r.mark ? ",\"mark\":true}" : ",\"mark\":false}";
      first = false;
    }
    out += "]\n";
  } else if (handle == "--snippet" && args.size() == 2) {
    out = snippetAround(readStandardInput(), normalizeQuery(args[1])) + '\n';
  } else {
    return -1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

} // namespace charlario::tools
