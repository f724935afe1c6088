#pragma once
// The steps both result windows (the standard CVioDlg_2 and the older CVioDlg) and their hosts take the
// same way: the window's inputs from the check's request, the reason session made from them, a reason
// box shown as the rules left it, and the log line of how long the window took to come up after the
// check.
#include <memory>
#include <string>

#include "check/ReasonPrompt.h"
#include "check/ResultWindowHost.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "results/ReasonSession.h"

class QCheckBox;

namespace results {

// A result window's inputs from the check's request (set before DoModal). The cancel button always
// shows: no request asks to hide it.
template <class Window>
void SetWindowInputs(Window& window, check::ResultWindowRequest& request) {
  window.m_pRequestResults = request.results;
  window.m_nPrscClass = request.classCode;
  window.m_strJuminNo = request.residentNo;
  window.m_strLicenceNo = request.licenseNo;
  window.m_bNoReasons = request.test;
  window.m_bConfirmOnly = request.infectiousDisease;
  window.m_bHideCancel = false;
  window.m_bPregnant = request.pregnant;
  window.m_strRequestKind = plat::Cp949ToUtf16(request.requestKind);
}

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

// What the window's reason rules use besides its inputs.
ReasonSession::Services WindowSessionServices(check::ReasonPrompt* prompt, const std::string& localDbPath,
                                              const std::string& refDbPath, const plat::Clock* clock);

// A reason box as the rules left it: shown or hidden, enabled, checked.
void ApplyBox(QCheckBox* box, const CheckBoxState& state);

// Logs the time from the check's hand-over (check::g_tickResultWindow) to the opened window `name`;
// `clock` null: the system clock.
void LogOpeningTerm(const char* name, const plat::Clock* clock);

}  // namespace results
