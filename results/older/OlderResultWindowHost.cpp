/*
 * Shows the older CVioDlg modally for a request. ResultWindowsByOldVio sends each request to one
 * of two hosts according to its olderWindow flag.
 */
#include "results/older/OlderResultWindowHost.h"

namespace results {

void OlderResultWindowHost::SetInputs(CVioDlg& window, check::ResultWindowRequest& request) {
  window.SetInputs(request);
}

int OlderResultWindowHost::ShowModal(check::ResultWindowRequest& request) {
  CVioDlg window(m_services);
  SetInputs(window, request);
  // IDOK answers kConfirmed, and any other ending answers IDCANCEL.
  return window.DoModal() == CVioDlg::IDOK ? kConfirmed : CVioDlg::IDCANCEL;
}

int ResultWindowsByOldVio::ShowModal(check::ResultWindowRequest& request) {
  // The chosen host's answer is returned unchanged.
  return request.olderWindow ? m_older.ShowModal(request) : m_standard.ShowModal(request);
}

}  // namespace results
