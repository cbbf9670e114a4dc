// JSON output shared by the engine's bulk exports and its tools.
#pragma once

#include <string>
#include <string_view>

namespace charlario::detail {

/// Appends valid UTF-8 `s` to `out` as a JSON string literal (quotes, backslashes and control
/// characters escaped; everything else as it is).
void appendJsonString(std::string& out, std::string_view s);

} // namespace charlario::detail
