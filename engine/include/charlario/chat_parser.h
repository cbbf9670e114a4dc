// The chat export text parser: turns the text file of a chat export into messages, senders and the
// day/month order of its dates.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace charlario {

enum class MessageType : std::uint8_t { System, Text, Link, Image, Audio, Video, Doc };
enum class DateOrder : std::uint8_t { DMY, MDY };

/// "system", "text", "link", "image", "audio", "video" or "doc".
std::string_view messageTypeName(MessageType type) noexcept;
/// "DMY" or "MDY".
std::string_view dateOrderName(DateOrder order) noexcept;

/// A byte range of `ParsedChat::textArena`.
struct TextSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

inline constexpr std::uint32_t NO_SENDER = 0xFFFFFFFF;

/// One message. Its texts live in the chat's arena: read them with `ParsedChat::textOf` and friends.
/// A message's id is its position in `ParsedChat::messages`; the record does not repeat it (a million records
/// are 8 MB smaller without it).
struct Message {
  MessageType type = MessageType::System;
  bool hasAttachment = false; ///< whether `attachmentFileName` is present
  /// Index into `ParsedChat::senders`; NO_SENDER for "system" and for a sender that trims to nothing
  /// (such a message keeps its type, with the empty sender).
  std::uint32_t senderIndex = NO_SENDER;
  std::int64_t timestamp = 0; ///< seconds since the Unix epoch, from the header read as local time
  TextSpan text;
  TextSpan attachmentFileName; ///< meaningful only when `hasAttachment`
};

/// How a parse went. Any text parses; only one that the arena's 32-bit offsets cannot address, or one the
/// memory cannot hold, is refused, with no messages, rather than cut short or read with wrapped offsets.
enum class ParseStatus : std::uint8_t { Ok, TooLarge, OutOfMemory };

/// The largest arena, in bytes, that `TextSpan`'s offsets address; a chat text longer than this is refused.
inline constexpr std::uint64_t MAX_ARENA_BYTES = 0xFFFFFFFFu;

/// True when a chat text of `bytes` bytes is not refused outright for its length. (Texts with malformed
/// UTF-8 grow as they are repaired, and may still be refused.)
constexpr bool chatTextLengthFits(std::uint64_t bytes) noexcept {
  return bytes <= MAX_ARENA_BYTES;
}

/// The arena of a parsed chat: one block from malloc, owned (freed with `free`), of which `size()` bytes
/// are in use. A parse in place writes it over the text it reads, so the text's block becomes the arena.
class TextArena {
 public:
  TextArena() noexcept = default;
  /// Takes over `block` (from malloc; null only when `size` is 0), whose first `size` bytes are in use.
  TextArena(char* block, std::size_t size) noexcept : data_(block), size_(size) {}
  TextArena(TextArena&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  TextArena& operator=(TextArena&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  ~TextArena() { std::free(data_); }

  char* data() noexcept { return data_; }
  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  operator std::string_view() const noexcept { return {data_, size_}; }

  /// Keeps only the first `size` bytes (at most `size()`), and gives the rest of the block back.
  void shrink(std::size_t size) noexcept;

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

struct ParsedChat {
  ParseStatus status = ParseStatus::Ok; ///< anything but Ok comes with no messages and no senders
  std::vector<Message> messages;        ///< in file order
  /// Every non-empty sender of a message that is not "system", once, in order of first appearance.
  std::vector<std::string> senders;
  DateOrder detectedDateOrder = DateOrder::DMY;
  bool dateOrderAmbiguous = true;
  TextArena textArena; ///< UTF-8 texts of all messages, back to back

  std::string_view textOf(const Message& m) const noexcept { return view(m.text); }
  /// The sender, empty for system messages.
  std::string_view senderOf(const Message& m) const noexcept {
    return m.senderIndex == NO_SENDER ? std::string_view{} : std::string_view{senders[m.senderIndex]};
  }
  std::string_view attachmentOf(const Message& m) const noexcept { return view(m.attachmentFileName); }

 private:
  std::string_view view(TextSpan s) const noexcept { return std::string_view{textArena}.substr(s.offset, s.length); }
};

struct ParseOptions {
  /// Overrides the detected order for building the timestamps.
  std::optional<DateOrder> dateOrder;
};

class ChatParse;

namespace detail {
/// The parse of `text` into `arena` (its own block, or one apart at least as long); see parse_valid.h.
ChatParse startParse(TextArena arena, std::string_view text, const ParseOptions& options, bool validate,
                     std::optional<std::size_t> maxEntries) noexcept;
} // namespace detail

/// A parse taken a step at a time, for a caller with other work between the steps (a page that must keep
/// drawing through a chat of hundreds of megabytes) or that may stop half-way (dropping the parse frees all it
/// holds). `parseChatText` and `parseChatTextInPlace` are such a parse run to its end, and give the same chat.
class ChatParse {
 public:
  /// The parse of `text`, left as it is (see `parseChatText`); the text must outlive the parse.
  static ChatParse apart(std::string_view text, const ParseOptions& options = {}) noexcept;
  /// The parse of the `length` bytes at `block`, taken over at once (see `parseChatTextInPlace`).
  static ChatParse inPlace(char* block, std::size_t length, const ParseOptions& options = {}) noexcept;
  /// A parse refused before it started, with `status`.
  static ChatParse refused(ParseStatus status) noexcept;

  ChatParse(ChatParse&&) noexcept;
  ChatParse& operator=(ChatParse&&) noexcept;
  ~ChatParse();

  /// Reads on through about `budget` more bytes of the text, or, once it is read, makes the dates of about
  /// as many messages as that many bytes hold. True once the parse is done (or has failed); never throws.
  bool step(std::size_t budget) noexcept;
  /// The chat, after the steps still to take; a failed parse gives its status with no messages.
  ParsedChat finish() noexcept;

 private:
  struct State;
  friend ChatParse detail::startParse(TextArena, std::string_view, const ParseOptions&, bool,
                                      std::optional<std::size_t>) noexcept;
  explicit ChatParse(std::unique_ptr<State> state) noexcept;
  explicit ChatParse(ParseStatus failure) noexcept;

  std::unique_ptr<State> state_; ///< null once the parse has failed or been finished
  ParseStatus failure_ = ParseStatus::Ok;
};

/// Parses a whole chat text. Pure and never throws: malformed UTF-8 reads as U+FFFD, a text without any
/// header line gives no messages ("DMY", ambiguous). A text too long for the arena's offsets, or too large
/// for the memory, gives no messages and says so in `status`.
/// The input is left as it is, and read once: the arena is written to a fresh block.
ParsedChat parseChatText(std::string_view input, const ParseOptions& options = {}) noexcept;

/// `parseChatText` of the `length` bytes at `block`, a block from malloc that this call takes over, also
/// when the parse fails: the arena is written over the text as it is read, and the result's `textArena` is
/// this block (shrunk to the arena, or replaced by a larger one when malformed UTF-8 is repaired on the
/// way). The block needs no room past `length`. Costs no memory for the text beyond the block itself.
ParsedChat parseChatTextInPlace(char* block, std::size_t length, const ParseOptions& options = {}) noexcept;

/// True when the link pattern (http://, https:// or www. followed by at least one character other than
/// white space, "<", ">" and '"'; case-insensitive) occurs anywhere in `text` (valid UTF-8).
bool containsLink(std::string_view text) noexcept;

} // namespace charlario
