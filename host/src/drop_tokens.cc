// Drop tokens: kernel randomness, hex encoding, registration bounded by whole drops.
#include "drop_tokens.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace charlario::host {

// getrandom may fill only part of the span, so the loop continues from `done`. An interrupted call
// (EINTR) is retried. Any other failure, or a return of 0, falls through to the device.
bool systemRandomFill(std::span<std::uint8_t> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == out.size()) return true;
  // Kernels without getrandom: the same pool through the device.
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  // If the device cannot be opened either, the fill fails, and add() then registers nothing.
  if (fd < 0) return false;
  while (done < out.size()) {
    const ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  close(fd);
  return done == out.size();
}

DropTokenTable::DropTokenTable(RandomFill random) : random_(std::move(random)) {}

void DropTokenTable::beginDrop() {
  // An empty current drop is reused, so calling beginDrop repeatedly without adding files does not
  // pile up empty drops.
  if (drops_.empty() || !drops_.back().tokens.empty()) drops_.emplace_back();
}

std::size_t DropTokenTable::entryBytes(const DroppedFile& file) noexcept {
  static constexpr std::size_t OVERHEAD = 128; // hash node, string headers, the drop's copy of the token
  // 2 * 32 * 2 = 128 bytes count two 64-character copies of the token. For example, a 30-byte
  // path, a 10-byte name and a 9-byte type count 128 + 49 + 128 = 305.
  return 2 * TOKEN_BYTES * 2 + file.path.size() + file.name.size() + file.type.size() + OVERHEAD;
}

void DropTokenTable::evictOlderDrops() {
  // The size check keeps the newest drop even when it alone exceeds MAX_BYTES. Each older drop
  // removes its tokens from the map and subtracts its own byte total.
  while (bytes_ > MAX_BYTES && drops_.size() > 1) {
    for (const auto& token : drops_.front().tokens) files_.erase(token);
    bytes_ -= drops_.front().bytes;
    drops_.pop_front();
  }
}

std::string DropTokenTable::add(DroppedFile file) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::array<std::uint8_t, TOKEN_BYTES> bytes{};
  // Without a random source, or when it fails, nothing is registered and the caller gets an empty
  // token.
  if (!random_ || !random_(bytes)) return {};
  std::string token;
  token.reserve(TOKEN_BYTES * 2);
  for (std::uint8_t b : bytes) {
    // The high nibble comes first, so the byte 0x3a becomes "3a". This matches the lowercase form
    // that looksLikeDropToken expects.
    token.push_back(HEX[b >> 4]);
    token.push_back(HEX[b & 0xF]);
  }
  // A repeated token would mean a broken random source; refuse rather than hand out a second file under it.
  if (files_.contains(token)) return {};
  // add() without an earlier beginDrop still has a drop to put the file in.
  if (drops_.empty()) drops_.emplace_back();
  Drop& drop = drops_.back();
  const std::size_t size = entryBytes(file);
  files_.emplace(token, std::move(file));
  drop.tokens.push_back(token);
  drop.bytes += size;
  bytes_ += size;
  // Eviction runs after the insertion, and it never removes the back drop, so the token just
  // returned stays valid.
  evictOlderDrops();
  return token;
}

const DroppedFile* DropTokenTable::find(std::string_view token) const {
  // The shape check runs before a std::string key is built, so malformed text is turned away
  // without allocating.
  if (!looksLikeDropToken(token)) return nullptr;
  const auto it = files_.find(std::string(token));
  return it == files_.end() ? nullptr : &it->second;
}

bool looksLikeDropToken(std::string_view text) noexcept {
  return text.size() == DropTokenTable::TOKEN_BYTES * 2 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace charlario::host
