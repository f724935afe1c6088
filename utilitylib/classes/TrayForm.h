#pragma once
// frmTry: the library's own form that puts an icon with a tip into the notification area. It is
// made translucent when it is loaded; TryStart adds the icon and hides the form; TryEnd, like its
// Exit button, removes the icon and drops the library's form. QorFun::TryGo shows it.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "utilitylib/forms/TrayIcon.h"

class QLabel;
class QPushButton;

namespace olvix {

class frmTry : public QWidget {
 public:
  explicit frmTry(std::unique_ptr<ITrayIcon> tray);
  ~frmTry() override;

  void TryStart(const std::u16string& message);
  void TryEnd();
  void cmdEnd_Click();

  const NotifyIconRecord& record() const { return m_record; }

 private:
  void Form_Load();

  std::unique_ptr<ITrayIcon> m_tray;
  NotifyIconRecord m_record;
  QPushButton* m_cmdEnd;
  QLabel* m_picture1;
};

// The library's form, or null when none is loaded.
frmTry* LoadedTrayForm();
// Shows the library's form (loading it first) without making it modal and brings it to the front;
// an automation error without a QApplication or off its GUI thread.
void ShowTrayForm();

}  // namespace olvix
