/*
 * Keeps a popup list of licence numbers under a line edit. The popup is shown without taking focus
 * when the edit gets focus, follows the owner when it moves, and writes a picked row into the
 * edit. With no licences, no popup is made, and the focus, move, hide and pick handlers do
 * nothing.
 */
#include "dialogs/lookups/LicenceDropDown.h"

#include <QLineEdit>
#include <QListWidget>

#include "ui/messages/QtText.h"
#include "ui/popups/DataListDlg.h"

namespace dialogs {

LicenceDropDown::LicenceDropDown(QWidget& owner, QLineEdit& licence,
                                 const std::vector<std::u16string>& licences, int notify)
    : m_licence(licence) {
  // No popup is created for an empty list; the handlers check for that.
  if (licences.empty())
    return;
  m_pPopup = new ui::CDataListDlg(&owner);
  m_pPopup->ResetContent();
  m_pPopup->FillList(licences);
  m_pPopup->m_bNotify = notify;
  m_pPopup->hide();
}

bool LicenceDropDown::IsVisible() const {
  return m_pPopup != nullptr && m_pPopup->isVisible();
}

void LicenceDropDown::Place() {
  // The popup sits under the edit's bottom-left corner in screen coordinates and has the edit's
  // width.
  const QPoint corner = m_licence.mapToGlobal(QPoint(0, m_licence.height()));
  const int width = m_licence.width();
  // The height follows the row count, for example 3 rows give 3 × kRowHeight + 4.
  const int height = m_pPopup->GetCount() * kRowHeight + 4;
  m_pPopup->setGeometry(corner.x(), corner.y(), width, height);
  m_pPopup->List()->setGeometry(0, 0, width, height);
}

void LicenceDropDown::OnLicenceFocus() {
  if (m_pPopup == nullptr || m_pPopup->GetCount() == 0)
    return;
  Place();
  m_pPopup->ShowNoActivate();
}

void LicenceDropDown::OnOwnerMoved() {
  if (IsVisible())
    Place();
}

bool LicenceDropDown::Hide() {
  if (!IsVisible())
    return false;
  m_pPopup->hide();
  return true;
}

// Only the expected message picks a row. The row's text replaces the edit's text and the popup is
// hidden.
bool LicenceDropDown::OnPick(unsigned message, int row, unsigned expected) {
  if (m_pPopup == nullptr || message != expected)
    return false;
  m_licence.setText(ui::ToQString(m_pPopup->GetText(row)));
  m_pPopup->hide();
  return true;
}

}  // namespace dialogs
