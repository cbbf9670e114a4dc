// The plain search a chat's index must agree with: each message's key built by `searchKeyOf`, tested with a
// substring search. Shared by the index tests, its fuzzer and its benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/search_text.h"

namespace charlario::testing {

class ReferenceSearch {
 public:
  explicit ReferenceSearch(const ParsedChat& chat) {
    for (const Message& m : chat.messages) {
      const std::string_view attachment = m.hasAttachment ? chat.attachmentOf(m) : std::string_view{};
      keys_.push_back(searchKeyOf(chat.textOf(m), chat.senderOf(m), attachment));
      parts_.push_back(
          {normalizeForSearch(chat.textOf(m)), normalizeForSearch(chat.senderOf(m)), normalizeForSearch(attachment)});
    }
  }

  /// Messages whose key contains `query`.
  std::vector<std::uint32_t> find(std::string_view query) const {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < keys_.size() && !query.empty(); ++i) {
      if (keys_[i].find(query) != std::string::npos) out.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
  }

  /// Messages where one part (text, sender, attachment name) contains `query`: the same as `find` for a
  /// query without LF; with one, the index's answer.
  std::vector<std::uint32_t> findInParts(std::string_view query) const {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < parts_.size() && !query.empty(); ++i) {
      for (const std::string& part : parts_[i]) {
        if (part.find(query) != std::string::npos) {
          out.push_back(static_cast<std::uint32_t>(i));
          break;
        }
      }
    }
    return out;
  }

  const std::string& keyOf(std::size_t i) const { return keys_[i]; }
  std::size_t size() const noexcept { return keys_.size(); }

 private:
  std::vector<std::string> keys_;
  std::vector<std::array<std::string, 3>> parts_;
};

} // namespace charlario::testing
