// Date fields of headers, shared by the parser's passes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"
#include "detail/chat_parser_parts.h"

namespace charlario::detail {

/// The three numbers of a header date, in the order written. Header dates have at most four digits a
/// number; longer ones (only from other callers) stop growing at 32767.
struct DateNumbers {
  std::int16_t first = 0, second = 0, third = 0;
};

/// What a header says: its date numbers and its clock, in twelve bytes (a chat keeps one per message
/// while it is parsed).
struct HeaderFields {
  DateNumbers date;
  std::int16_t hh = 0, mm = 0, ss = 0;

  Clock clock() const noexcept { return Clock{hh, mm, ss}; }
};

/// Splits a date text at ".", "/" and "-" (a text that matched the header's date part).
DateNumbers splitDate(std::string_view date) noexcept;

/// The header fields of a date and a time text.
HeaderFields headerFields(std::string_view date, std::string_view time) noexcept;

/// `headerFields` of a date and a time text that `matchMessageHeader` found (the parser's fast path).
HeaderFields matchedHeaderFields(std::string_view date, std::string_view time) noexcept;

/// The header fields under `order`: year-first dates, the day/month exchange, two-digit years.
CivilTime civilFields(DateNumbers n, Clock clock, DateOrder order) noexcept;

/// Detects the day/month order. When the backward steps decide, the instants built under each order
/// are kept in `dmyInstants` and `mdyInstants` (when given), so the caller need not build them again.
DetectedOrder detectOrder(const std::vector<HeaderFields>& headers, std::vector<std::int64_t>* dmyInstants,
                          std::vector<std::int64_t>* mdyInstants);

} // namespace charlario::detail
