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

QPointer<frmTry>& TheForm() {
  static QPointer<frmTry> form;
  return form;
}

}  // namespace

frmTry::frmTry(std::unique_ptr<ITrayIcon> tray) : tray_(std::move(tray)) {
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  auto* layout = new QVBoxLayout(this);
  Picture1_ = new QLabel(this);
  Picture1_->setObjectName(QStringLiteral("Picture1"));
  cmdEnd_ = new QPushButton(QStringLiteral("Exit"), this);
  cmdEnd_->setObjectName(QStringLiteral("cmdEnd"));
  layout->addWidget(Picture1_);
  layout->addWidget(cmdEnd_);
  connect(cmdEnd_, &QPushButton::clicked, this, [this] { cmdEnd_Click(); });
  Form_Load();
}

frmTry::~frmTry() = default;

void frmTry::Form_Load() {
  std::vector<automation::Variant> args{static_cast<int32_t>(winId())};
  CallQorFun(kFunWindowsClarity, args);
}

void frmTry::TryStart(const std::u16string& message) {
  record_ = {};
  record_.window = winId();
  record_.flags = kAddFlags;
  record_.icon = windowIcon();
  record_.tip = message.substr(0, kTipLength);
  tray_->Add(record_);
  hide();
}

void frmTry::TryEnd() {
  cmdEnd_Click();
}

void frmTry::cmdEnd_Click() {
  record_.flags = kDeleteFlags;
  tray_->Delete(record_);
  if (TheForm() == this)
    TheForm() = nullptr;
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
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    TheForm() = form;
  }
  TheForm()->show();
  TheForm()->raise();
  TheForm()->activateWindow();
}

}  // namespace olvix
