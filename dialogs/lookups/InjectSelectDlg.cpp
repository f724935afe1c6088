/*
 * The chooser window. A table of three commands lays out one button and one description per grid
 * row and wires each button to its handler. Each handler builds a window on the stack from the
 * stored identifiers and runs its look-up. The result is dropped and the chooser stays open. "닫기"
 * ends the chooser with 0.
 */
#include "dialogs/lookups/InjectSelectDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogs/lookups/AllergySeftDlg.h"
#include "dialogs/lookups/InjectSeftDlg.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

CInjectSelectDlg::CInjectSelectDlg(std::string juminNo, std::string adminCode, std::string licenseNo,
                                   QWidget* parent)
    : QDialog(parent),
      m_strJuminNo(std::move(juminNo)),
      m_strAdminCode(std::move(adminCode)),
      m_strLicenseNo(std::move(licenseNo)) {
  setObjectName(QStringLiteral("CInjectSelectDlg"));
  setWindowTitle(QStringLiteral("세리반"));

  // Adding a command needs an id, two texts and a handler here; the grid and the connection follow
  // from the table.
  const struct {
    int id;
    const char* text;
    const char* description;
    void (CInjectSelectDlg::*handler)();
  } commands[] = {
      {kHistory, "세리반 / 알러지",
       "환자의 동의를 확인한 뒤 투약이력과 알러지·부작용, 한약 등 복용정보를 조회합니다.",
       &CInjectSelectDlg::OnBnClickedHistory},
      {kEmergency, "세리반(응급)", "응급환자의 투약이력을 동의 확인 없이 조회합니다.",
       &CInjectSelectDlg::OnBnClickedEmergency},
      {kAllergy, "알러지/부작용 관리", "환자의 알러지·부작용 정보를 조회하고 등록, 수정, 삭제합니다.",
       &CInjectSelectDlg::OnBnClickedAllergy},
  };
  auto* layout = new QGridLayout(this);
  int row = 0;
  for (const auto& command : commands) {
    auto* button = Numbered(new QPushButton(QString::fromUtf8(command.text), this), command.id);
    button->setAutoDefault(false);
    auto* description = new QLabel(QString::fromUtf8(command.description), this);
    description->setWordWrap(true);
    layout->addWidget(button, row, 0);
    layout->addWidget(description, row, 1);
    connect(button, &QPushButton::clicked, this, command.handler);
    ++row;
  }
  auto* close = Numbered(new QPushButton(QStringLiteral("닫기"), this), kClose);
  close->setAutoDefault(false);
  layout->addWidget(close, row, 1, Qt::AlignRight);
  // The close button ends with 0, so callers can tell it apart from IDCANCEL, which comes from
  // Escape or the close box.
  connect(close, &QPushButton::clicked, this, [this] { done(0); });
}

int CInjectSelectDlg::DoModal() {
  setWindowModality(Qt::ApplicationModal);
  // The window is shown before OnInitDialog so that raise and activateWindow act on a visible
  // window.
  show();
  OnInitDialog();
  return exec();
}

bool CInjectSelectDlg::OnInitDialog() {
  // Opened for the claim software, the chooser comes in front of the claim software's window.
  raise();
  activateWindow();
  return true;
}

void CInjectSelectDlg::OnBnClickedHistory() {
  CInjectSeftDlg history(m_strJuminNo, m_strAdminCode, m_strLicenseNo);
  // A normal look-up passes "N" and never calls SetEmergency.
  history.Run(u"N");
}

void CInjectSelectDlg::OnBnClickedEmergency() {
  CInjectSeftDlg history(m_strJuminNo, m_strAdminCode, m_strLicenseNo);
  // An emergency look-up sets the same flag "Y" both on the session and in Run.
  history.SetEmergency(u"Y");
  history.Run(u"Y");
}

void CInjectSelectDlg::OnBnClickedAllergy() {
  CAllergySeftDlg allergy(m_strJuminNo, m_strAdminCode, m_strLicenseNo);
  // Inquire runs the consent steps and the entry list before the allergy window opens.
  allergy.Inquire();
}

void CInjectSelectDlg::reject() {
  done(ui::IDCANCEL);
}

}  // namespace dialogs
