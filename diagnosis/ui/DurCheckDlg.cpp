/*
 * Implements the diagnosis tab page. The button loads the settings, issues a new ticket and starts
 * the worker. The worker reports back through m_window as messages to OnWorkerMessage, which
 * stores each row's code and shows its verdict. Clicking a row that has a result shows its help
 * text, and a failed error-log row also opens the error list. Destroying the page stops the
 * worker.
 */
#include "diagnosis/ui/DurCheckDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "diagnosis/ui/ErrorListDlg.h"

namespace diag {
namespace {

const QString kIdleTitle = QStringLiteral("Wenlotrix");
const QString kRunningTitle = QStringLiteral("Wenlotrix......점검중입니다......");

}  // namespace

CDURCheckDlg::CDURCheckDlg(DiagServices& services, SettingsLoader loadSettings, QWidget* parent)
    : DialogPage(8, parent),
      m_services(services),
      m_loadSettings(std::move(loadSettings)),
      m_listCheck(Place(new ReportList({{QStringLiteral("점검항목"), 275, Qt::AlignHCenter},
                                        {QStringLiteral("점검결과"), 278, Qt::AlignHCenter}},
                                       this),
                        Du(), 7, 7, 371, 95)),
      m_btnCheck(Place(new QPushButton(QStringLiteral("진단하기"), this), Du(), 139, 104, 114, 14)),
      m_editHelp(Place(new QPlainTextEdit(this), Du(), 7, 121, 371, 90)),
      m_window([this](unsigned id, plat::WParam w, plat::LParam l) { return OnWorkerMessage(id, w, l); }),
      m_worker(m_window, services.connector, services.hosts,
               services.clock != nullptr ? *services.clock : plat::SystemClock()) {
  m_runErrorList = [this] {
    CErrorListDlg list(m_services.opener, m_installFolder, this);
    list.exec();
  };
  // Every result starts empty, and OnNMClickList ignores a row until its result text has been
  // filled in.
  for (int row = 0; row < kCheckRows; ++row)
    m_listCheck->SetRow(row, {CheckRowLabels()[static_cast<size_t>(row)], u""});
  // Every row in sight: the seven rows take the list's whole height, and the results column, whose
  // texts are short and centred, may end past its right edge rather than take a row's height for a
  // scroll bar.
  m_listCheck->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_btnCheck->setAutoDefault(false);
  m_editHelp->setReadOnly(true);
  m_editHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QObject::connect(m_btnCheck, &QPushButton::clicked, this, [this] { OnBnClickedCheck(); });
  m_listCheck->onClick = [this](int row) {
    OnNMClickList(row);
  };
}

CDURCheckDlg::~CDURCheckDlg() {
  StopDiagnosis();
}

void CDURCheckDlg::OnBnClickedCheck() {
  if (m_worker.IsBusy())
    return;
  m_btnCheck->setEnabled(false);
  window()->setWindowTitle(kRunningTitle);
  const std::optional<CDiagSettings> settings = m_loadSettings();
  // When no settings are returned, the button stays disabled and the running title stays in place.
  if (!settings)
    return;  // the program is closing
  m_installFolder = settings->InstallFolder();
  // Each run gets its own ticket, and StopDiagnosis revokes it.
  m_ticket = plat::PostTicket::Issue();
  // If the worker refuses to start, the title and button go back to their idle state.
  if (!m_worker.Run(*settings, m_ticket)) {
    window()->setWindowTitle(kIdleTitle);
    m_btnCheck->setEnabled(true);
  }
}

void CDURCheckDlg::OnNMClickList(int row) {
  if (row < 0 || row >= kCheckRows)
    return;
  if (m_listCheck->Text(row, 1).empty())
    return;
  // The code stored by the last row message for this row picks the message text.
  const int code = m_nCheckResult[static_cast<size_t>(row)];
  // The table's lines end with CR LF; the text box breaks lines at LF.
  m_editHelp->setPlainText(
      QString::fromStdU16String(CheckRowMessage(row, code)).replace(QStringLiteral("\r\n"), "\n"));
  if (row == kErrorLogRow && code != kCheckOk && m_runErrorList)
    m_runErrorList();
}

bool CDURCheckDlg::StopDiagnosis() {
  // The ticket is revoked before the worker is cancelled and stopped; the result is Stop's.
  m_ticket.Revoke();
  m_worker.Cancel();
  return m_worker.Stop();
}

plat::LParam CDURCheckDlg::OnWorkerMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  const int row = static_cast<int>(wParam);
  switch (id) {
    case WM_DIAG_ROW:
      // The row comes from the message's wParam, so any value outside the table is dropped.
      if (row >= 0 && row < kCheckRows) {
        const int code = static_cast<int>(lParam);
        m_nCheckResult[static_cast<size_t>(row)] = code;
        m_listCheck->SetRow(row, {CheckRowLabels()[static_cast<size_t>(row)], CheckVerdict(row, code)});
      }
      break;
    case WM_DIAG_INVALIDHOST:
      m_services.prompter.Show(kInvalidHostMessage);
      break;
    case WM_DIAG_DONE:
      // Only the done message re-enables the button.
      window()->setWindowTitle(kIdleTitle);
      m_btnCheck->setEnabled(true);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace diag
