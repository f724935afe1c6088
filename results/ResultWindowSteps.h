#pragma once
// The steps both result windows (the standard CVioDlg_2 and the older CVioDlg) take the same way: the
// reason session made from what the caller set on the window, a reason box shown as the rules left
// it, and the log line of how long the window took to come up after the check.
#include <memory>
#include <string>

#include "check/ReasonPrompt.h"
#include "platform/Clock.h"
#include "results/ReasonSession.h"

class QCheckBox;

namespace results {

// What the caller set on a result window before DoModal, as the reason rules take it.
template <class Window>
ReasonSessionInputs SessionInputsOf(const Window& window) {
  ReasonSessionInputs inputs;
  inputs.requestResults = window.m_pRequestResults;
  inputs.prscClass = window.m_nPrscClass;
  inputs.noReasons = window.m_bNoReasons;
  inputs.juminNo = window.m_strJuminNo;
  inputs.licenceNo = window.m_strLicenceNo;
  return inputs;
}

// The window's reason rules over its own copies of the findings (made at ReasonSession::Open).
std::unique_ptr<ReasonSession> MakeWindowSession(ResultWindowFlavour flavour, ReasonSessionInputs inputs,
                                                 check::ReasonPrompt* prompt, const std::string& localDbPath,
                                                 const std::string& refDbPath, const plat::Clock* clock);

// A reason box as the rules left it: shown or hidden, enabled, checked.
void ApplyBox(QCheckBox* box, const CheckBoxState& state);

// Logs the time from the check's hand-over (check::g_tickResultWindow) to the opened window `name`;
// `clock` null: the system clock.
void LogOpeningTerm(const char* name, const plat::Clock* clock);

}  // namespace results
