#include "utilitylib/forms/TrayIcon.h"

#include <QSystemTrayIcon>

namespace olvix {
namespace {

class SystemTrayIcon : public ITrayIcon {
 public:
  void Add(const NotifyIconRecord& record) override {
    m_icon.setIcon(record.icon);
    m_icon.setToolTip(QString::fromStdU16String(record.tip));
    m_icon.show();  // without a notification area this shows nothing, which is no error here
  }
  void Delete(const NotifyIconRecord&) override { m_icon.hide(); }

 private:
  QSystemTrayIcon m_icon;
};

}  // namespace

std::unique_ptr<ITrayIcon> MakeSystemTrayIcon() {
  return std::make_unique<SystemTrayIcon>();
}

}  // namespace olvix
