/*
 * Shows the information page of one drug code in a web view, inside a modal window that stays on
 * top. When no web view could be made, DoModal hands the page to the desktop's browser. Otherwise
 * it centres the window, loads the address built from the configured base and the code, and runs
 * the loop. Losing the page ends the loop with kNotShown.
 */
#include "dialogs/drugs/MediInfoDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/pages/MediInfoPage.h"
#include "platform/text/Text.h"
#include "ui/controls/IWebView.h"
#include "ui/controls/WebViewFactory.h"

namespace dialogs {

CMediInfoDlg::CMediInfoDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("CMediInfoDlg"));
  setWindowTitle(QStringLiteral("약품정보조회"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_pBrowser = ui::CreateWebView(this);
  // CreateWebView can return null; then no browser widget is added and DoModal takes the fallback
  // path.
  if (m_pBrowser) {
    m_pBrowser->Widget()->setObjectName(QString::number(kBrowserId));
    layout->addWidget(m_pBrowser->Widget());
    m_pBrowser->OnPageLost([this] { PageLost(); });
  }
  resize(kWidth, kHeight);
}

CMediInfoDlg::~CMediInfoDlg() = default;

int CMediInfoDlg::DoModal() {
  // Without the web engine module the desktop's browser shows the page.
  if (!m_pBrowser)
    return ui::ShowPageWithoutView(PageAddress()) ? kShownElsewhere : kNotShown;
  OnInitDialog();
  return exec();
}

void CMediInfoDlg::PageLost() {
  ui::ShowWebPageUnavailable();
  done(kNotShown);
}

bool CMediInfoDlg::OnInitDialog() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Centred on the primary screen's full geometry: on a screen 1920 wide, left is 960 - 512 =
    // 448.
    move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
  }
  Navigate();
  return true;
}

std::u16string CMediInfoDlg::PageAddress() const {
  const std::string base = plat::Utf16ToUtf8(core::g_cfgDur->m_strMediInfoUrl);
  return plat::Utf8ToUtf16(net::MediInfoPageAddress(base, plat::Utf16ToUtf8(m_strDrugCode)));
}

void CMediInfoDlg::Navigate() {
  const std::u16string address = PageAddress();
  // An empty address is only logged; the window still opens, without a page.
  if (address.empty()) {
    core::g_durLogger.Log("drug-information page not loaded: [Server] MediInfoURL is not an https address",
                          "CMediInfoDlg", core::LOG_ERROR);
    return;
  }
  if (m_pBrowser)
    m_pBrowser->Navigate(address, 0, {}, {}, {});
}

int ShowMediInfoPage(const std::u16string& drugCode) {
  CMediInfoDlg dialog(nullptr);
  dialog.m_strDrugCode = drugCode;
  return dialog.DoModal();
}

}  // namespace dialogs
