#pragma once
// The settings window "환경설정" (dialog 102): modeless, one at a time, opened by the main frame's
// "DUR 설정" command. It shows the controls of CDurConfigForm and hands every user action to it; the
// form decides what is enabled and shown, and what is saved and posted.
//
// Two arrangements of the same controls: the full layout, and the narrower and lower compact layout
// (two columns) that an institution code with "9" as its third character opens with; its check box
// "전체 메뉴 보기" switches between them. The window's size follows one rule: the full layout is the
// window's normal size, the compact one 108 pixels narrower and 140 pixels lower; the normal size is
// chosen once so that both arrangements hold every control they show.
#include <QDialog>

#include <map>
#include <string_view>
#include <vector>

#include "shell/settings/DurConfigForm.h"
#include "ui/controls/DeleteWhenIdle.h"

class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QPlainTextEdit;
class QWidget;
class QLayout;

namespace shell {

class CDurConfigDlg : public QDialog {
  Q_OBJECT
 public:
  // The main frame's command: shows a new window when `slot` is empty and keeps it there, or raises
  // and activates the open one. The window clears `slot` when it goes (null when it went while it
  // loaded). When `services` names no message box, standard message boxes over the window are used.
  static CDurConfigDlg* Open(CDurConfigDlg*& slot, ConfigServices services, QWidget* parent = nullptr);

  explicit CDurConfigDlg(ConfigServices services, QWidget* parent = nullptr);
  ~CDurConfigDlg() override;

  // The owner's pointer to this window, cleared when the window goes.
  void SetOwnerPointer(CDurConfigDlg** owner) { m_ppOwner = owner; }
  // Loads the form (reloading the settings) and arranges the controls; the window is then shown.
  void Initialize();
  // WM_DESTROY posted to the window: it is hidden and goes once its own handlers have returned (one of
  // them may be waiting in a message box).
  void PostDestroy();
  bool Destroying() const { return m_deletion.Requested(); }

  CDurConfigForm& Form() { return m_form; }
  // The control with this number (null when there is none).
  QWidget* Control(int id) const;
  // The client size of the full layout before the compact rule is applied (the "normal" size).
  QSize NormalSize() const { return m_normal; }

 public slots:
  void accept() override;  // "저장 종료" and Enter
  void reject() override;  // "취소" / "확인" and Escape

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The controls, then the blocks that hold them (Build runs the steps in order): the keys' controls
  // are made from the form's key table and placed in their areas as the table places them.
  void Build();
  void MakeControls();
  void BuildFileBlock();
  void BuildAreas();
  void BuildCertificateAndButtons();
  void ConnectControls();
  // The keys with a control, of `area` (kNone: of every area), in the order of their places.
  std::vector<const core::SettingKey*> ShownKeys(core::SettingArea area) const;
  // A key's control with its label before it and its unit after it (a check box alone).
  std::vector<QWidget*> ControlWithTexts(const core::SettingKey& key);
  // The controls of an area's keys laid out in a grid, or in lines.
  QLayout* GridOf(const std::vector<const core::SettingKey*>& keys, int stretchColumn);
  QLayout* LinesOf(const std::vector<const core::SettingKey*>& keys, bool labelAbove, bool keepToTop);
  QLabel* NewLabel(std::u16string_view text, int id = 0);
  QLineEdit* NewEdit(int id, int chars);
  QCheckBox* NewCheck(int id, std::u16string_view text);
  void Arrange(CDurConfigForm::Layout layout);
  void Measure();
  void PullFromControls();
  void PushToControls();
  // Runs one form event between copying the typed values in and showing the result.
  template <typename Event>
  void Run(Event event);
  void Cancel();

  CDurConfigForm m_form;
  CDurConfigDlg** m_ppOwner = nullptr;
  std::map<int, QWidget*> m_controls;
  std::map<int, QLineEdit*> m_edits;
  std::map<int, QCheckBox*> m_checks;
  QPlainTextEdit* m_pCertPath = nullptr;
  QLineEdit* m_pPassword = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;

  // The blocks of controls that the two arrangements place.
  enum Block {
    kFiles,
    kServers,
    kTimes,
    kChecks,
    kClock,
    kSyncGroup,
    kResendGroup,
    kNoticeGroup,
    kPopupGroup,
    kCertGroup,
    kButtons,
    kBlockCount
  };
  QWidget* m_blocks[kBlockCount] = {};
  void SetBlock(Block which, QLayout* layout);
  void SetGroup(Block which, int id, std::u16string_view title, QLayout* layout);
  CDurConfigForm::Layout m_arranged = CDurConfigForm::Layout::Full;
  bool m_bArranged = false;
  QSize m_normal;
  bool m_bClosing = false;
  ui::DeleteWhenIdle m_deletion{*this};
};

}  // namespace shell
