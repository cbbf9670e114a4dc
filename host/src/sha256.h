// SHA-256 (FIPS 180-4), for the hashes of the page's inline scripts in its content policy.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace charlario::host {

std::array<std::uint8_t, 32> sha256(std::string_view data) noexcept;

} // namespace charlario::host
