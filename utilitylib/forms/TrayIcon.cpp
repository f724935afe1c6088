#include "utilitylib/forms/TrayIcon.h"

#include <QSystemTrayIcon>

namespace olvix {
namespace {

class SystemTrayIcon : public ITrayIcon {
 public:
  void Add(const NotifyIconRecord& record) override {
    icon_.setIcon(record.icon);
    icon_.setToolTip(QString::fromStdU16String(record.tip));
    icon_.show();  // without a notification area this shows nothing, which is no error here
  }
  void Delete(const NotifyIconRecord&) override { icon_.hide(); }

 private:
  QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<ITrayIcon> MakeSystemTrayIcon() {
  return std::make_unique<SystemTrayIcon>();
}

}  // namespace olvix
