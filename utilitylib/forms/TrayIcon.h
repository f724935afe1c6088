#pragma once
// The notification-area icon of the tray form, behind a small interface: the form fills one icon
// record and adds or deletes it; the desktop's tray (QSystemTrayIcon) is the real one, tests give
// their own. Failures of the tray are ignored.
#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

namespace olvix {

struct NotifyIconRecord {
  uint32_t size = sizeof(NotifyIconRecord);
  WId window = 0;
  uint32_t id = 1;
  uint32_t flags = 0;  // 7 (message, icon and tip valid) when adding, 2 (icon) when deleting
  QIcon icon;
  std::u16string tip;  // at most kTipLength characters
};

inline constexpr size_t kTipLength = 64;
inline constexpr uint32_t kAddFlags = 7;
inline constexpr uint32_t kDeleteFlags = 2;

class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  virtual void Add(const NotifyIconRecord& record) = 0;
  virtual void Delete(const NotifyIconRecord& record) = 0;
};

// The desktop's notification area.
std::unique_ptr<ITrayIcon> MakeSystemTrayIcon();

}  // namespace olvix
