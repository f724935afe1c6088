#pragma once
// The reason library "사유관리" (dialog 360), modal: the user keeps up to 20 registered reason texts in
// the reason grid (DUR_AC2), types a reason with suggestions from the recently used reasons under the
// edit (DUR_AC), and can take one of the 20 most recently used reasons from a combo box. The standard
// result window opens it and is told to reload its reason lists as it closes.
//
// SaveRecentReason also serves without a window: construct, call, destroy.
//
// Keys in the reason edit: Down and Up walk the suggestions (and never move the caret), Enter saves
// the text as recently used (the syllable still being composed included) and keeps the dialog open.
// Typed texts are never logged.
#include <QDialog>

#include <array>
#include <map>
#include <string>

#include "core/reasons/RecentReasonBook.h"
#include "results/standard/ReasonLibraryHost.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class CAutoCompleteDlg;
}

namespace dialogs {

class CReasonGrid;

class CReasonRecordDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 360;
  // Controls.
  static constexpr int kReasonEditId = 1087;
  static constexpr int kGridId = 1141;
  static constexpr int kUpId = 1097;
  static constexpr int kDownId = 1098;
  static constexpr int kSelectAllId = 1138;
  static constexpr int kDeselectAllId = 1139;
  static constexpr int kDeleteId = 1140;
  static constexpr int kRegisterId = 1104;
  static constexpr int kNumberEditId = 1072;
  static constexpr int kModifyId = 1105;
  static constexpr int kHintId = 1143;
  static constexpr int kCloseId = 1;
  static constexpr int kRecentId = 1144;
  // Limits and sizes.
  static constexpr int kMaxLength = 200;
  static constexpr int kMaxRegistered = 20;
  static constexpr int kShownSuggestions = 5;
  static constexpr int kSuggestionRowHeight = 13;
  static constexpr int kEditRightMargin = 15;
  static constexpr int kMinWidth = 785;
  static constexpr int kMinHeight = 500;
  static constexpr int kMaxWidth = 2400;
  static constexpr int kMaxHeight = 1200;

  explicit CReasonRecordDlg(QWidget* parent = nullptr);
  ~CReasonRecordDlg() override;

  // Runs the dialog: OnInitDialog, then the modal loop.
  int DoModal();
  // The opening steps: grid, pop-up, trims of the reason stores, recent reasons in the combo box.
  bool OnInitDialog();

  // Stores a text as recently used: 0 when it ran, 1 for an empty text (nothing done). A failure after
  // the table was made again shows "DB ERR" and still answers 0.
  int SaveRecentReason(const std::u16string& text);

  // A double click on a grid row: its number into the hidden edit 1072, its text into the reason edit,
  // "수정" on and "등록" off. "수정" then changes that row, found by its stored text, even after the
  // rows were moved or others deleted.
  void EditRegisteredRow(const std::u16string& number, const std::u16string& text);

  // The window to notify as the dialog closes (not owned); set by the opener before DoModal.
  results::ReasonListOwner* m_pOwner = nullptr;

  QWidget* Control(int id) const;
  QPlainTextEdit* ReasonEdit() const { return m_editReason; }
  CReasonGrid* Grid() const { return m_grid; }
  ui::CAutoCompleteDlg* AutoComplete() const { return m_pAutoComplete; }
  const std::u16string& Reason() const { return m_strReason; }

 public slots:
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // m_rcLayout entries, in capture order.
  enum Layout {
    kGridRect,
    kDeleteRect,
    kRegisterRect,
    kDeselectRect,
    kSelectRect,
    kClientRect,
    kCloseRect,
    kHintRect,
    kLayoutCount
  };

  void Build();
  std::u16string EditText(bool whole) const;
  void SetEditText(const std::u16string& text, bool self);
  void HideSuggestions();
  void OnChangeReason();
  void WriteOnLB();
  void MoveLbSelection(int direction);
  void OnSelectLb(int row);
  void CommitReasonText();
  void OnBnClickedRegister();
  void OnBnClickedModify();
  void OnCbnSelchangeRecent(int index);
  void OnBnClickedClose();
  void Refuse(const std::u16string& text);

  std::string m_dbPath;
  core::RecentReasonBook m_recent;
  ui::CAutoCompleteDlg* m_pAutoComplete = nullptr;  // child window, made by OnInitDialog
  std::u16string m_strTyped;
  int m_nOngoingWriteOnDlg = 0;
  int m_nLbSel = -1;
  int m_bSelfEdit = 0;
  std::u16string m_strReason;
  bool m_bFirstOpen = true;
  std::u16string m_strEdit;
  // The stored text of the row being modified: the row is found by it, wherever it has moved.
  std::u16string m_strModifying;
  QString m_strComposing;  // what the input method composes in the reason edit now
  std::array<QRect, kLayoutCount> m_rcLayout;
  bool m_bInitialized = false;
  bool m_bOwnerNotified = false;

  QPlainTextEdit* m_editReason = nullptr;
  QComboBox* m_cbRecent = nullptr;
  CReasonGrid* m_grid = nullptr;
  QLineEdit* m_editNumber = nullptr;
  std::map<int, QWidget*> m_controls;
};

}  // namespace dialogs
