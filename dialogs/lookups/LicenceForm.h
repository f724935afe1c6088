#pragma once
// What the two forms that take a patient by hand share (the infectious-disease look-up and the
// personal medication-history input): the institution, resident-number and licence edits, the caller's
// institution code shown (and fixed when there is one) and the licence drop-down with its rules — shown
// when the licence edit gets the focus, hidden when another edit gets it or the form is clicked outside
// the licence edit (the focus then goes to the form's main button), placed again when the form moves,
// and a pick of the form's message number copied into the licence edit.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/lookups/LicenceDropDown.h"

class QLineEdit;
class QPushButton;

namespace dialogs {

class LicenceForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kInstitution = 1087;
  static constexpr int kResident = 1090;
  static constexpr int kLicence = 1091;

  // The institution code given by the caller, and the licence numbers the caller knows; set before
  // DoModal.
  std::u16string m_strAdminCode;
  std::vector<std::u16string> m_arrLicences;

  int DoModal();
  // The caller's institution code into its edit, the licence list copied and the drop-down made.
  virtual bool OnInitDialog();

  void OnEnSetfocusLicence();
  void OnEnSetfocusOther();
  void OnMove();
  void OnLButtonDown(const QPoint& point);
  // A pick from the drop-down; true when it was the form's own message number and was taken.
  bool PreTranslateMessage(unsigned message, int row);

  LicenceDropDown* DropDown() const { return m_pDropDown.get(); }

 protected:
  // `notify` is the drop-down's notify flag, `pickMessage` the message number the form takes, and
  // `mainButton` what gets the focus when a click outside hides the drop-down.
  LicenceForm(int notify, unsigned pickMessage, QWidget* parent);
  // The edits and the main button, made by the form's own layout.
  void Bind(QLineEdit* institution, QLineEdit* resident, QLineEdit* licence, QPushButton* mainButton);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  QLineEdit* m_pInstitution = nullptr;
  QLineEdit* m_pResident = nullptr;
  QLineEdit* m_pLicence = nullptr;
  QPushButton* m_pMainButton = nullptr;

 private:
  const int m_nNotify;
  const unsigned m_nPickMessage;
  std::vector<std::u16string> m_listLicences;
  std::unique_ptr<LicenceDropDown> m_pDropDown;
};

}  // namespace dialogs
