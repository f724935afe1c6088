/*
 * Implements frmTry and the one library-wide instance of it, which is held in a QPointer that this
 * file shares. ShowTrayForm makes that instance on its first call and only does so on the GUI
 * thread. TryStart fills a NotifyIconRecord (window, flags, icon, and a tip cut to kTipLength),
 * hands it to the tray interface and hides the form. cmdEnd_Click, which TryEnd also reaches,
 * sends that same record with the delete flags, clears the shared pointer and schedules the form's
 * deletion.
 */
#include "utilitylib/classes/TrayForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include "automation/ErrorInfo.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/classes/QorFun.h"

namespace olvix {
namespace {

// A function-local static, so it is built on first use. A QPointer turns null by itself once the
// form is destroyed, so LoadedTrayForm cannot hand back a destroyed form.
QPointer<frmTry>& TheForm() {
  static QPointer<frmTry> form;
  return form;
}

}  // namespace

frmTry::frmTry(std::unique_ptr<ITrayIcon> tray) : m_tray(std::move(tray)) {
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  auto* layout = new QVBoxLayout(this);
  m_picture1 = new QLabel(this);
  m_picture1->setObjectName(QStringLiteral("Picture1"));
  m_cmdEnd = new QPushButton(QStringLiteral("Exit"), this);
  m_cmdEnd->setObjectName(QStringLiteral("cmdEnd"));
  layout->addWidget(m_picture1);
  layout->addWidget(m_cmdEnd);
  connect(m_cmdEnd, &QPushButton::clicked, this, [this] { cmdEnd_Click(); });
  Form_Load();
}

frmTry::~frmTry() = default;

void frmTry::Form_Load() {
  std::vector<automation::Variant> args{static_cast<int32_t>(winId())};
  CallQorFun(kFunWindowsClarity, args);
}

void frmTry::TryStart(const std::u16string& message) {
  // Reset first so that no field from an earlier TryStart survives into the new record.
  m_record = {};
  m_record.window = winId();
  m_record.flags = kAddFlags;
  m_record.icon = windowIcon();
  m_record.tip = message.substr(0, kTipLength);
  m_tray->Add(m_record);
  hide();
}

void frmTry::TryEnd() {
  cmdEnd_Click();
}

void frmTry::cmdEnd_Click() {
  // Only the flags change, so Delete gets the same window, icon and tip that Add was given.
  m_record.flags = kDeleteFlags;
  m_tray->Delete(m_record);
  // The shared pointer is cleared only when it points at this form; a form made some other way
  // leaves it alone.
  if (TheForm() == this)
    TheForm() = nullptr;
  // deleteLater instead of delete, because this runs inside the button's clicked signal.
  deleteLater();
}

frmTry* LoadedTrayForm() {
  return TheForm();
}

void ShowTrayForm() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread())
    throw automation::AutomationException(automation::kUnexpected,
                                          u"frmTry needs the application's GUI thread");
  if (!TheForm()) {
    auto* form = new frmTry(MakeSystemTrayIcon());
    // Closing the window then hides it without destroying it; the form and its icon stay until
    // cmdEnd_Click.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    TheForm() = form;
  }
  TheForm()->show();
  TheForm()->raise();
  TheForm()->activateWindow();
}

}  // namespace olvix
