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
    : QDialog(parent), services_(services), settings_(settings) {
  const QFont font = DialogFont(9);
  const plat::DialogUnits du = DialogUnitsOf(font);
  setFont(font);
  setWindowTitle(QStringLiteral("Wenlotrix"));
  setWindowIcon(ProgramIcon());
  setFixedSize(du.X(346), du.Y(235));
  tabs_ = Place(new QTabWidget(this), du, 7, 7, 332, 205);
  auto* close = Place(new QPushButton(QStringLiteral("닫기"), this), du, 282, 214, 56, 14);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The environment page first: it fills itself once, from the settings the program started with.
  pc_ = new CPCConfDlg(services_.opener, settings_, CollectPcEnvironment(settings_, services_.system), tabs_);
  check_ = new CDURCheckDlg(
      services_, [this] { return LoadSettings(); }, tabs_);
  etc_ = new CEtcDlg(services_.opener, tabs_);
  vusk_ = new CVuskDlg(services_.opener, tabs_);
  tabs_->addTab(check_, QStringLiteral("진단"));
  tabs_->addTab(pc_, QStringLiteral("PC환경정보"));
  tabs_->addTab(etc_, QStringLiteral("기술지원요청"));
  tabs_->addTab(vusk_, QStringLiteral("의약품안전성정보검색"));
  tabs_->setCurrentIndex(0);
}

CWenlotrixDlg::~CWenlotrixDlg() = default;

std::optional<CDiagSettings> CWenlotrixDlg::LoadSettings() {
  std::optional<CDiagSettings> loaded = LoadDiagSettings(services_.registry);
  if (!loaded) {
    services_.prompter.Show(kNotInstalledMessage);
    done(kNotInstalled);
    return std::nullopt;
  }
  settings_ = *loaded;
  return loaded;
}

void CWenlotrixDlg::done(int result) {
  // A diagnosis still running is ended here, before the dialog's loop returns.
  check_->StopDiagnosis();
  QDialog::done(result);
}

void CWenlotrixDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("Wenlotrix 정보(&A)..."));
  if (menu.exec(event->globalPos()) == about) {
    CAboutDlg box(this);
    box.exec();
  }
}

}  // namespace diag
