/*
 * Builds the fixed-size main dialog and its four pages. The environment page gets a PC snapshot
 * collected once here; the diagnosis page gets LoadSettings as its loader, so each run rereads the
 * registry and refreshes m_settings. Every close goes through done, which first stops a running
 * diagnosis.
 */
#include "diagnosis/ui/WenlotrixDlg.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "diagnosis/ui/AboutDlg.h"
#include "diagnosis/ui/DurCheckDlg.h"
#include "diagnosis/ui/LinkPages.h"
#include "diagnosis/ui/Logos.h"
#include "diagnosis/ui/PcConfDlg.h"

namespace diag {

CWenlotrixDlg::CWenlotrixDlg(DiagServices& services, const CDiagSettings& settings, QWidget* parent)
    : QDialog(parent), m_services(services), m_settings(settings) {
  const QFont font = DialogFont(9);
  const plat::DialogUnits du = DialogUnitsOf(font);
  setFont(font);
  setWindowTitle(QStringLiteral("Wenlotrix"));
  setWindowIcon(ProgramIcon());
  // 14 units taller than the original's dialog, for the diagnosis page's seventh row.
  setFixedSize(du.X(346), du.Y(249));
  m_tabs = Place(new QTabWidget(this), du, 7, 7, 332, 219);
  auto* close = Place(new QPushButton(QStringLiteral("닫기"), this), du, 282, 228, 56, 14);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The environment page first: it fills itself once, from the settings the program started with.
  m_pc = new CPCConfDlg(m_services.opener, m_settings, CollectPcEnvironment(m_settings, m_services.system),
                        m_tabs);
  // The lambda captures this; the page is a child of m_tabs, and so of this dialog, which outlives
  // it.
  m_check = new CDURCheckDlg(
      m_services, [this] { return LoadSettings(); }, m_tabs);
  m_etc = new CEtcDlg(m_services.opener, m_tabs);
  m_vusk = new CVuskDlg(m_services.opener, m_tabs);
  m_tabs->addTab(m_check, QStringLiteral("진단"));
  m_tabs->addTab(m_pc, QStringLiteral("PC환경정보"));
  m_tabs->addTab(m_etc, QStringLiteral("기술지원요청"));
  m_tabs->addTab(m_vusk, QStringLiteral("의약품안전성정보검색"));
  // Pages are made in another order; only the addTab calls set the tab indices.
  m_tabs->setCurrentIndex(0);
}

CWenlotrixDlg::~CWenlotrixDlg() = default;

std::optional<CDiagSettings> CWenlotrixDlg::LoadSettings() {
  std::optional<CDiagSettings> loaded = LoadDiagSettings(m_services.registry, m_services.places);
  if (!loaded) {
    m_services.prompter.Show(kNotInstalledMessage);
    // Ends exec with kNotInstalled, which RunWenlotrix turns into exit code 1; m_settings keeps
    // its last value.
    done(kNotInstalled);
    return std::nullopt;
  }
  m_settings = *loaded;
  return loaded;
}

void CWenlotrixDlg::done(int result) {
  // A diagnosis still running is ended here, before the dialog's loop returns.
  m_check->StopDiagnosis();
  QDialog::done(result);
}

void CWenlotrixDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("Wenlotrix 정보(&A)..."));
  // exec returns null when the menu is dismissed, so only the about entry opens the box.
  if (menu.exec(event->globalPos()) == about) {
    CAboutDlg box(this);
    box.exec();
  }
}

}  // namespace diag
