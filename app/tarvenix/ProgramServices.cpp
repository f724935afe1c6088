/*
 * Wraps the frame's Qt timers so that ids listed in TARVENIX_TIMER_MS run for their own periods,
 * and applies TARVENIX_STORE_WAIT_MS when the services are built. MakeFrameTimers parses the
 * variable on each call and falls back to the default timers when it lists no valid pair.
 */
#include "app/tarvenix/ProgramServices.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/store/DurDb.h"

namespace tarvenix {

OverriddenTimers::OverriddenTimers(std::map<unsigned, unsigned> periods) : m_periods(std::move(periods)) {
  m_timers.SetHandler([this](unsigned id) { Fire(id); });
}

void OverriddenTimers::SetTimer(unsigned id, unsigned ms) {
  const auto it = m_periods.find(id);
  // An id that is not listed keeps the period its caller asked for.
  m_timers.SetTimer(id, it == m_periods.end() ? ms : it->second);
}

void OverriddenTimers::KillTimer(unsigned id) {
  m_timers.KillTimer(id);
}

bool OverriddenTimers::IsSet(unsigned id) const {
  return m_timers.IsSet(id);
}

std::map<unsigned, unsigned> OverriddenTimers::Parse(const char* text) {
  std::map<unsigned, unsigned> periods;
  std::istringstream pairs(text ? text : "");
  for (std::string pair; std::getline(pairs, pair, ',');) {
    const size_t eq = pair.find('=');
    if (eq == std::string::npos)
      continue;
    char* idEnd = nullptr;
    char* msEnd = nullptr;
    const unsigned long id = std::strtoul(pair.c_str(), &idEnd, 10);
    const unsigned long ms = std::strtoul(pair.c_str() + eq + 1, &msEnd, 10);
    // "=5" (empty id), "7x=5", "7=" and "7=5ms" are skipped, as is a period above 0x7FFFFFFF.
    // "7=10" is kept as 7 -> 50, raised to kShortestMs. A later pair for the same id overwrites an
    // earlier one.
    if (idEnd != pair.c_str() + eq || eq == 0 || *msEnd != '\0' || msEnd == pair.c_str() + eq + 1 ||
        ms > 0x7FFFFFFFul)
      continue;
    periods[static_cast<unsigned>(id)] = std::max(static_cast<unsigned>(ms), kShortestMs);
  }
  return periods;
}

ProgramServices::ProgramServices(net::CGlobalManager& programFiles, bool windowsSeen,
                                 const volatile std::sig_atomic_t& stopRequested)
    : StartupServices(programFiles, windowsSeen), m_stopRequested(stopRequested) {
  const char* wait = std::getenv("TARVENIX_STORE_WAIT_MS");
  char* end = nullptr;
  const unsigned long ms = wait != nullptr ? std::strtoul(wait, &end, 10) : 0;
  // Applied only for a whole decimal number no larger than kCallWaitMs, so the variable can only
  // shorten the wait. Unset leaves end equal to wait, and "5x" fails the '\0' check; both leave
  // the wait unchanged.
  if (end != wait && *end == '\0' && ms <= static_cast<unsigned long>(core::CDurDb::kCallWaitMs))
    core::CDurDb::SetCallWaitMs(static_cast<int>(ms));
}

std::unique_ptr<plat::TimerSet> ProgramServices::MakeFrameTimers() {
  std::map<unsigned, unsigned> periods = OverriddenTimers::Parse(std::getenv("TARVENIX_TIMER_MS"));
  if (periods.empty())
    return StartupServices::MakeFrameTimers();
  return std::make_unique<OverriddenTimers>(std::move(periods));
}

}  // namespace tarvenix
