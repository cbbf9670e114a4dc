// Crash recovery: the reload address and the limit on reloads.
#include "crash_recovery.h"

#include <algorithm>

namespace charlario::host {

std::string recoveredPageUrl(std::string_view pageUrl) {
  const std::string_view base = pageUrl.substr(0, std::min(pageUrl.find('?'), pageUrl.find('#')));
  return std::string(base) + "?" + std::string(RECOVERED_QUERY);
}

bool CrashRecovery::shouldReload(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= WINDOW) reloads_.pop_front();
  if (reloads_.size() >= static_cast<std::size_t>(MAX_RELOADS)) return false;
  reloads_.push_back(now);
  return true;
}

} // namespace charlario::host
