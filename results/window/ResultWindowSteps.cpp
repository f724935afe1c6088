/*
 * Two helpers shared by the result windows. ApplyBox copies a rule state onto a check box.
 * LogOpeningTerm logs the ticks elapsed since the check's hand-over, cast to int milliseconds.
 */
#include "results/window/ResultWindowSteps.h"

#include <QCheckBox>

#include "check/hosts/ResultWindowHost.h"
#include "core/logs/DurLogger.h"
#include "platform/text/Text.h"

namespace results {

void ApplyBox(QCheckBox* box, const CheckBoxState& state) {
  box->setVisible(state.visible);
  box->setEnabled(state.enabled);
  box->setChecked(state.checked);
}

void LogOpeningTerm(const char* name, const plat::Clock* clock) {
  // Falls back to the system clock when none is given.
  const plat::Clock& source = clock != nullptr ? *clock : plat::SystemClock();
  core::g_durLogger.Log(
      plat::FormatC("============= %s Term: %d ms ", name,
                    static_cast<int>(source.TickCount() - check::g_tickResultWindow.load())),
      nullptr, core::LOG_DEBUG);
}

}  // namespace results
