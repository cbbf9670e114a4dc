// What other WebAssembly entry points may call of the search index registry.
#pragma once

#include <cstdint>

namespace charlario {
struct ParsedChat;
}

/// Builds the search index of a chat still in engine memory (e.g. right after parsing it), so its texts
/// need not cross the boundary again; the page adopts the handle with `ChatSearchIndex.fromHandle`.
/// Returns the handle (never 0).
std::uint32_t searchIndexBuildFromChat(const charlario::ParsedChat& chat);
