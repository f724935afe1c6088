#pragma once
// The edit window "알러지/부작용 정보" (dialog 340) of one allergy or side-effect entry: the text in a
// multi-line box, "저장" and "닫기", and the patient's identifiers. Saving registers (mode "2") or
// modifies (mode "3") through the list window's session; a failed save keeps the window open (the
// request has shown its error). "닫기" ends with the OK result and Escape or the close box with the
// cancel result, which the list window takes as a cancelled edit; a successful save ends with 0.
#include <QDialog>

#include <string>

class QPlainTextEdit;
class QLabel;

namespace dialogs {

class CAllergySeftDlg;

class CAllergySeftModDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 340;
  static constexpr int kClose = 1;
  static constexpr int kText = 1096;
  static constexpr int kSave = 1127;
  static constexpr int kSaved = 0;  // the result of a successful save

  explicit CAllergySeftModDlg(CAllergySeftDlg& parent);

  int DoModal();
  bool OnInitDialog();
  // Escape and the close box: the cancel result (a dialog's own cancel would end with 0, a save's).
  void reject() override;
  void SetupFonts();
  void OnBnClickedSave();
  int SaveRegister();
  int SaveModify();
  // The parent's save of `text` as a request of `type`; its code.
  int SaveEntry(const std::string& type, const std::u16string& text);

  std::string m_strMode;     // "2" register, "3" modify
  std::u16string m_strText;  // the entry text shown, and after a save the text saved

 private:
  CAllergySeftDlg& m_parent;
  QPlainTextEdit* m_pText;
  QLabel* m_pValues[3];
};

}  // namespace dialogs
