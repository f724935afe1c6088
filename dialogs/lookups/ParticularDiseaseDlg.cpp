/*
 * Builds the infectious-disease look-up window and serves as the result box its
 * ParticularDiseaseLookup writes into. The constructor numbers and lays out the three input
 * fields, the two buttons and the read-only result box, hands the fields and the check button to
 * Bind, and connects both buttons. A click on the check button passes the three typed texts to
 * m_lookup.Check. Check then calls back through Clear and Append, which is AppendResult, to fill
 * the box while the request runs.
 */
#include "dialogs/lookups/ParticularDiseaseDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "dialogs/lookups/LookupWidgets.h"
#include "ui/messages/QtText.h"
#include "ui/popups/PopupMessages.h"

namespace dialogs {

CParticularDiseaseDlg::CParticularDiseaseDlg(QWidget* parent)
    : LicenceForm(1, ui::WM_SELECT_DATALIST, parent) {
  setObjectName(QStringLiteral("CParticularDiseaseDlg"));
  setWindowTitle(QStringLiteral("감염병 조회"));
  resize(520, 420);

  auto* institution = Numbered(new QLineEdit(this), kInstitution);
  auto* resident = Numbered(new QLineEdit(this), kResident);
  auto* licence = Numbered(new QLineEdit(this), kLicence);
  auto* check = Numbered(new QPushButton(QStringLiteral("감염병 조회"), this), kCheck);
  // Enter in any field runs the look-up, because this is the dialog's default button.
  check->setDefault(true);
  auto* close = Numbered(new QPushButton(QStringLiteral("닫기"), this), kClose);
  // With auto-default off, focus on Close does not make Enter close the window instead of running
  // the look-up.
  close->setAutoDefault(false);
  m_pResults = Numbered(new QPlainTextEdit(this), kResults);
  m_pResults->setReadOnly(true);

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("요양기관번호"), this), 0, 0);
  form->addWidget(institution, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("환자주민번호"), this), 1, 0);
  form->addWidget(resident, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("환자주민번호는 '-' 빼고 입력하세요."), this), 1, 2);
  form->addWidget(new QLabel(QStringLiteral("의사면허번호"), this), 2, 0);
  form->addWidget(licence, 2, 1);
  form->addWidget(check, 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("감염병 조회 결과"), this));
  // A stretch factor of 1 gives the result box all spare height when the window grows.
  layout->addWidget(m_pResults, 1);
  layout->addLayout(buttons);

  Bind(institution, resident, licence, check);
  connect(check, &QPushButton::clicked, this, &CParticularDiseaseDlg::ParticularDiseaseCheck);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CParticularDiseaseDlg::ParticularDiseaseCheck() {
  // The texts go as typed: Check validates and pads them and reports through the box and message
  // boxes, so its return code is not needed here.
  m_lookup.Check(ui::FromQString(m_pInstitution->text()), ui::FromQString(m_pResident->text()),
                 ui::FromQString(m_pLicence->text()));
}

void CParticularDiseaseDlg::Clear() {
  m_pResults->clear();
}

void CParticularDiseaseDlg::AppendResult(const std::u16string& text) {
  m_pResults->setFocus(Qt::OtherFocusReason);
  // Moving the cursor to the end first makes the insert land after the existing lines, even if the
  // user clicked inside the box.
  QTextCursor cursor = m_pResults->textCursor();
  cursor.movePosition(QTextCursor::End);
  m_pResults->setTextCursor(cursor);
  m_pResults->ensureCursorVisible();
  // The box shows lines; a CR of the look-up's "\r\n" would show as a mark.
  QString line = ui::ToQString(text);
  line.remove(QLatin1Char('\r'));
  m_pResults->insertPlainText(line);
}

}  // namespace dialogs
