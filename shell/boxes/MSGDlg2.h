#pragma once
// The confirmation box that asks, after a doubtful reason text, whether to go back and modify it
// ("수   정") or send it as it is ("전   송"). The caller's text (it quotes the reason) is the first line,
// the fixed question "수정하시겠습니까?" the second. The box has no parent, stays above every window,
// opens centred on the primary screen and blocks the program while it runs.
//
// Keys: Left marks "수   정", Right marks "전   송", Enter chooses the marked button ("수   정" when the
// box opens); Escape closes the box without a choice.
//
// Use: construct it, SetMessage, DoModal (IDOK for either button, IDCANCEL for Escape), then read
// Choice(): 1 수정, 2 전송, 0 when the box was closed by Escape.
#include <QDialog>

#include <string>

#include "check/hosts/ReasonPrompt.h"

class QLabel;
class QPushButton;

namespace shell {

class CMSGDlg2 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 328;
  static constexpr int kEditId = 1098;      // "수   정"
  static constexpr int kSendId = 1097;      // "전   송"
  static constexpr int kTextId = 1100;      // the caller's text
  static constexpr int kQuestionId = 1101;  // "수정하시겠습니까?"
  static constexpr int kTmpButton1Id = 1103;
  static constexpr int kTmpButton2Id = 1104;

  // The choice and the marked button.
  static constexpr int kNone = 0;
  static constexpr int kEdit = 1;
  static constexpr int kSend = 2;

  CMSGDlg2();

  void SetMessage(const std::u16string& text) { m_strMessage = text; }
  // Runs the box; IDOK (1) when a button chose, IDCANCEL (2) when Escape closed it.
  int DoModal();
  // Centres the box, fills the two lines and marks "수   정". DoModal calls it.
  bool OnInitDialog();

  int Choice() const { return m_nChoice; }
  int Marked() const { return m_nMarked; }

  QLabel* TextLine() const { return m_text; }
  QLabel* QuestionLine() const { return m_question; }
  QPushButton* EditButton() const { return m_btnEdit; }
  QPushButton* SendButton() const { return m_btnSend; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The key handling in front of the controls; true when the key was taken.
  bool PreTranslateKey(int key);
  void Mark(int button);
  void Choose(int choice);

  std::u16string m_strMessage;
  int m_nChoice = kNone;
  int m_nMarked = kEdit;
  QLabel* m_text;
  QLabel* m_question;
  QPushButton* m_btnEdit;
  QPushButton* m_btnSend;
};

// The box as the result set's prompt (check/hosts/ReasonPrompt.h): shows the text and answers the choice,
// 0 when the box was closed by Escape.
class CMSGDlg2Prompt : public check::ReasonPrompt {
 public:
  int Ask(const std::u16string& text) override;
};

}  // namespace shell
