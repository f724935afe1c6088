#pragma once
// The certificate layer's selection window on Qt: each choice shows a modal CertSelectDlg over the
// certificates the layer found and answers what the user confirmed. The start-up installs one with
// CCertManager::SetSelector.
#include <utility>

#include "net/certificates/CertSelector.h"
#include "shell/certselect/CertSelectDlg.h"

namespace shell {

class QtCertSelector : public net::CertSelector {
 public:
  explicit QtCertSelector(CertSelectUi ui = {}) : m_ui(std::move(ui)) {}

  bool Choose(const std::vector<net::CertCandidate>& found, const net::CertSelectorOptions& options,
              const Unlock& unlock, size_t& chosen) override;

 private:
  CertSelectUi m_ui;
};

}  // namespace shell
