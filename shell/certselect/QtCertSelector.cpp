#include "shell/certselect/QtCertSelector.h"

#include <QPointer>

namespace shell {

bool QtCertSelector::Choose(const std::vector<net::CertCandidate>& found,
                            const net::CertSelectorOptions& options, const Unlock& unlock, size_t& chosen) {
  // Modal on the user-interface thread; the window is gone before the layer goes on.
  QPointer<CertSelectDlg> dialog = new CertSelectDlg(found, options, unlock, m_ui);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  const int result = dialog->exec();
  if (!dialog)
    return false;
  const bool confirmed = result == QDialog::Accepted;
  if (confirmed)
    chosen = dialog->Chosen();
  delete dialog.data();
  return confirmed;
}

}  // namespace shell
