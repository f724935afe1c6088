/*
 * Runs the standard result window (CVioDlg_2) modally for a check's request. It copies the
 * request's findings and flags onto the window, shows it, and turns the window's ending into the
 * host's answer.
 */
#include "results/StdResultWindowHost.h"

#include "core/DurLogger.h"
#include "platform/Text.h"

namespace results {

// These are the same fields that results::SetWindowInputs sets. The cancel button always shows,
// whatever the request holds.
void StdResultWindowHost::SetInputs(CVioDlg_2& window, check::ResultWindowRequest& request) {
  window.m_bNoReasons = request.test;
  window.m_bPregnant = request.pregnant;
  window.m_strRequestKind = plat::Cp949ToUtf16(request.requestKind);
  window.m_strJuminNo = request.residentNo;
  window.m_strLicenceNo = request.licenseNo;
  window.m_bConfirmOnly = request.infectiousDisease;
  window.m_bHideCancel = false;
  window.m_pRequestResults = request.results;
  window.m_nPrscClass = request.classCode;
}

int StdResultWindowHost::ShowModal(check::ResultWindowRequest& request) {
  // A request meant for the older window is logged as an error but still goes on to the standard
  // window below.
  if (request.olderWindow)
    core::g_durLogger.Log(
        "OldVio: a request for the older result window came to the standard one; it is shown there", nullptr,
        core::LOG_ERROR);
  CVioDlg_2 window(m_services);
  SetInputs(window, request);
  // IDOK answers kConfirmed, and any other ending answers IDCANCEL.
  return window.DoModal() == CVioDlg_2::IDOK ? kConfirmed : CVioDlg_2::IDCANCEL;
}

}  // namespace results
