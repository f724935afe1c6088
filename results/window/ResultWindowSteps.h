#pragma once
// The small steps both result windows (the standard CVioDlg_2 and the older CVioDlg) take the same way:
// a reason box shown as the rules left it, and the log line of how long the window took to come up
// after the check.
#include "platform/time/Clock.h"
#include "results/rules/ReasonSession.h"

class QCheckBox;

namespace results {

// A reason box as the rules left it: shown or hidden, enabled, checked.
void ApplyBox(QCheckBox* box, const CheckBoxState& state);

// Logs the time from the check's hand-over (check::g_tickResultWindow) to the opened window `name`;
// `clock` null: the system clock.
void LogOpeningTerm(const char* name, const plat::Clock* clock);

}  // namespace results
