/*
 * Copies a request's fields into the older result window and shows it modally. The request's
 * olderWindow flag chooses between that window and the standard one.
 */
#include "results/OlderResultWindowHost.h"

#include "platform/Text.h"

namespace results {

void OlderResultWindowHost::SetInputs(CVioDlg& window, check::ResultWindowRequest& request) {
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

int OlderResultWindowHost::ShowModal(check::ResultWindowRequest& request) {
  CVioDlg window(m_services);
  SetInputs(window, request);
  // Any result other than IDOK is reported as IDCANCEL, not just a cancel.
  return window.DoModal() == CVioDlg::IDOK ? kConfirmed : CVioDlg::IDCANCEL;
}

int ResultWindowsByOldVio::ShowModal(check::ResultWindowRequest& request) {
  return request.olderWindow ? m_older.ShowModal(request) : m_standard.ShowModal(request);
}

}  // namespace results
