/*
 * Shows the standard result window modally for one request. A request flagged for the older window
 * is logged as an error but still shown here, and only IDOK maps to kConfirmed.
 */
#include "results/standard/StdResultWindowHost.h"

#include "core/logs/DurLogger.h"

namespace results {

void StdResultWindowHost::SetInputs(CVioDlg_2& window, check::ResultWindowRequest& request) {
  window.SetInputs(request);
}

int StdResultWindowHost::ShowModal(check::ResultWindowRequest& request) {
  if (request.olderWindow)
    core::g_durLogger.Log(
        "OldVio: a request for the older result window came to the standard one; it is shown there", nullptr,
        core::LOG_ERROR);
  CVioDlg_2 window(m_services);
  SetInputs(window, request);
  return window.DoModal() == CVioDlg_2::IDOK ? kConfirmed : CVioDlg_2::IDCANCEL;
}

}  // namespace results
