/*
 * Builds the medication-history input form. On 조회 it checks the three typed texts, stores them in
 * the dialog's members and ends with IDOK. Cancel and Escape reach reject, which ends with
 * IDCANCEL. Because accept is routed to OnOK, every way of confirming passes through the checks.
 */
#include "dialogs/lookups/PersonInjectHistoryInputDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/lookups/LookupInput.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"
#include "ui/popups/PopupMessages.h"

namespace dialogs {

CPersonInjectHistoryInputDlg::CPersonInjectHistoryInputDlg(QWidget* parent)
    : LicenceForm(0, ui::WM_SELECT_DATALIST_BD2, parent) {
  setObjectName(QStringLiteral("CPersonInjectHistoryInputDlg"));
  setWindowTitle(QStringLiteral("개인 투약 이력 조회"));

  // The fields are created in the form's visual order, resident number first.
  auto* resident = Numbered(new QLineEdit(this), kResident);
  auto* institution = Numbered(new QLineEdit(this), kInstitution);
  auto* licence = Numbered(new QLineEdit(this), kLicence);
  auto* ok = Numbered(new QPushButton(QStringLiteral("조회"), this), kOk);
  ok->setDefault(true);
  auto* cancel = Numbered(new QPushButton(QStringLiteral("취소"), this), kCancel);
  cancel->setAutoDefault(false);

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("환자주민번호"), this), 0, 0);
  form->addWidget(resident, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("처방기관번호"), this), 1, 0);
  form->addWidget(institution, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("의사면허번호"), this), 2, 0);
  form->addWidget(licence, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("환자주민번호는 '-' 빼고 입력하세요."), this));
  layout->addLayout(buttons);

  Bind(institution, resident, licence, ok);
  connect(ok, &QPushButton::clicked, this, &CPersonInjectHistoryInputDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &CPersonInjectHistoryInputDlg::reject);
}

void CPersonInjectHistoryInputDlg::OnOK() {
  std::u16string institution = ui::FromQString(m_pInstitution->text());
  std::u16string resident = ui::FromQString(m_pResident->text());
  std::u16string licence = ui::FromQString(m_pLicence->text());
  // The members are written only after every check passes, so a refused attempt leaves the values
  // of the previous one.
  if (!CheckLookupInput(institution, resident, licence, kHistoryInputTexts))
    return;
  m_strAdminCode = institution;
  m_strJuminNo = resident;
  // The licence is padded the same way the disease look-up keeps it.
  m_strLicenseNo = PadLicence(licence);
  done(ui::IDOK);
}

// Ending with ui::IDCANCEL rather than QDialog's own rejected code gives the caller the same
// result value for every way of cancelling.
void CPersonInjectHistoryInputDlg::reject() {
  done(ui::IDCANCEL);
}

}  // namespace dialogs
