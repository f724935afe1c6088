/*
 * Bind stores the edits and button and filters the edits' events. OnInitDialog builds the licence
 * drop-down once and routes its picks to PreTranslateMessage. The Qt overrides pass focus, move
 * and left-click events to the On* handlers. Bind must run before DoModal, because the handlers
 * dereference the bound edits and button.
 */
#include "dialogs/lookups/LicenceForm.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/messages/QtText.h"
#include "ui/popups/DataListDlg.h"

namespace dialogs {

LicenceForm::LicenceForm(int notify, unsigned pickMessage, QWidget* parent)
    : QDialog(parent), m_nNotify(notify), m_nPickMessage(pickMessage) {}

void LicenceForm::Bind(QLineEdit* institution, QLineEdit* resident, QLineEdit* licence,
                       QPushButton* mainButton) {
  m_pInstitution = institution;
  m_pResident = resident;
  m_pLicence = licence;
  m_pMainButton = mainButton;
  // Filtering all three edits is what lets eventFilter see their FocusIn events.
  for (QLineEdit* edit : {institution, resident, licence})
    edit->installEventFilter(this);
}

int LicenceForm::DoModal() {
  OnInitDialog();
  return exec();
}

bool LicenceForm::OnInitDialog() {
  m_pInstitution->setText(ui::ToQString(m_strAdminCode));
  m_pInstitution->setEnabled(m_strAdminCode.empty());
  // The drop-down is made only on the first initialisation, so a second DoModal keeps the first
  // licence list and connection.
  if (!m_pDropDown) {
    // The form's own copy, not the caller's vector, is what OnEnSetfocusLicence tests for
    // emptiness.
    m_listLicences = m_arrLicences;
    m_pDropDown = std::make_unique<LicenceDropDown>(*this, *m_pLicence, m_listLicences, m_nNotify);
    // Popup is null without licence numbers, and then no pick is ever connected.
    if (ui::CDataListDlg* popup = m_pDropDown->Popup()) {
      connect(popup, &ui::CDataListDlg::selectDataList, this,
              [this](unsigned message, int row) { PreTranslateMessage(message, row); });
    }
  }
  return true;
}

void LicenceForm::OnEnSetfocusLicence() {
  if (m_pDropDown && !m_listLicences.empty())
    m_pDropDown->OnLicenceFocus();
}

void LicenceForm::OnEnSetfocusOther() {
  if (m_pDropDown)
    m_pDropDown->Hide();
}

void LicenceForm::OnMove() {
  if (m_pDropDown)
    m_pDropDown->OnOwnerMoved();
}

void LicenceForm::OnLButtonDown(const QPoint& point) {
  // A click inside the licence edit leaves the drop-down as it is.
  if (m_pLicence->geometry().contains(point))
    return;
  // The focus moves to the main button only when Hide reports that a visible drop-down was hidden.
  if (m_pDropDown && m_pDropDown->Hide())
    m_pMainButton->setFocus(Qt::MouseFocusReason);
}

bool LicenceForm::PreTranslateMessage(unsigned message, int row) {
  // False without a drop-down or when the message is not m_nPickMessage.
  return m_pDropDown && m_pDropDown->OnPick(message, row, m_nPickMessage);
}

bool LicenceForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == m_pLicence)
      OnEnSetfocusLicence();
    else if (watched == m_pInstitution || watched == m_pResident)
      OnEnSetfocusOther();
  }
  return QDialog::eventFilter(watched, event);
}

void LicenceForm::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  OnMove();
}

void LicenceForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    OnLButtonDown(event->position().toPoint());
  QDialog::mousePressEvent(event);
}

}  // namespace dialogs
