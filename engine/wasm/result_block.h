// What the exports hand the page: one block from malloc per call, read by ui/engine/engineBuffers.ts (`takeResult`)
// and freed there, so no output outlives its call in the engine.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "charlario/engine_memory.h"

/// A block holding `words` and `bytes`: word 0 the number of words, word 1 the number of bytes, then the words,
/// then the bytes. Null when the memory cannot hold it.
inline std::uint32_t* resultBlock(const std::vector<std::uint32_t>& words, std::string_view bytes = {}) noexcept {
  const std::uint64_t size = 8 + std::uint64_t{words.size()} * 4 + bytes.size();
  if (size > charlario::MAX_BLOCK_BYTES) return nullptr;
  auto* block = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<std::uint32_t>(words.size());
  block[1] = static_cast<std::uint32_t>(bytes.size());
  if (!words.empty()) std::memcpy(block + 2, words.data(), words.size() * 4);
  if (!bytes.empty()) std::memcpy(block + 2 + words.size(), bytes.data(), bytes.size());
  return block;
}

/// Engine objects the page holds now (parsed chats and search indexes of its own): tests read it to find leaks.
inline std::uint32_t liveHandles = 0;
