// What other WebAssembly entry points may call of the search index registry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace charlario {
struct ParsedChat;
}

/// Makes the search index of a chat still in engine memory (e.g. right after parsing it), so its texts
/// need not cross the boundary again; the page adopts the handle with `ChatSearchIndex.fromHandle` and
/// builds it with `search_index_build_step` (or a search builds what it needs). The index reads the chat
/// in place: the chat must stay, unmoved, until the index is freed. Returns the handle (never 0).
std::uint32_t searchIndexBuildFromChat(const charlario::ParsedChat& chat);

/// The bytes `searchIndexBuildFromChat` will allocate for `chat` (to ask the heap for them first).
std::size_t searchIndexBytesToBuild(const charlario::ParsedChat& chat);
