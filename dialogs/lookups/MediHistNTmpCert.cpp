/*
 * The constructor asks the installed factory for a web view and lays it out above a close button.
 * DoModal hands the address to the desktop's browser when there is no view. A lost page shows a
 * notice and ends the modal loop with kNotShown.
 */
#include "dialogs/lookups/MediHistNTmpCert.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/lookups/LookupWidgets.h"
#include "ui/controls/WebViewFactory.h"

namespace dialogs {

CMediHistNTmpCert::CMediHistNTmpCert(std::u16string address, QWidget* parent)
    : QDialog(parent), m_strAddress(std::move(address)) {
  setObjectName(QStringLiteral("CMediHistNTmpCert"));
  setWindowTitle(QStringLiteral("세리반"));
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  m_pView = ui::CreateWebView(this);
  if (m_pView != nullptr) {
    layout->addWidget(Numbered(m_pView->Widget(), kBrowser), 1);
    m_pView->OnPageLost([this] { PageLost(); });
  } else {
    // Without a view, a stretch keeps the close button at the bottom of the layout.
    layout->addStretch(1);
  }
  auto* close = Numbered(new QPushButton(QStringLiteral("닫기"), this), kClose);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Closing accepts, so DoModal then returns QDialog::Accepted.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

int CMediHistNTmpCert::DoModal() {
  // Without the web engine module the desktop's browser shows the page.
  if (m_pView == nullptr)
    return ui::ShowPageWithoutView(m_strAddress) ? kShownElsewhere : kNotShown;
  OnInitDialog();
  return exec();
}

void CMediHistNTmpCert::PageLost() {
  ui::ShowWebPageUnavailable();
  // done ends exec with kNotShown, which DoModal returns.
  done(kNotShown);
}

bool CMediHistNTmpCert::OnInitDialog() {
  if (m_pView != nullptr)
    m_pView->Navigate(m_strAddress, 0, u"", std::string(), u"");
  return true;
}

}  // namespace dialogs
