#include "shell/tray/TrayHost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace shell {

QtTrayHost::QtTrayHost() = default;
QtTrayHost::~QtTrayHost() = default;

bool QtTrayHost::IsAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayHost::Add(const QIcon& icon, const QString& tip, QMenu* contextMenu) {
  if (!IsAvailable())
    return false;
  if (!m_icon)
    m_icon = std::make_unique<QSystemTrayIcon>();
  m_icon->setIcon(icon);
  m_icon->setToolTip(tip);
  m_icon->setContextMenu(contextMenu);
  m_icon->show();
  return m_icon->isVisible();
}

void QtTrayHost::SetIcon(const QIcon& icon) {
  if (m_icon)
    m_icon->setIcon(icon);
}

void QtTrayHost::Remove() {
  if (m_icon) {
    m_icon->hide();
    m_icon->setContextMenu(nullptr);
  }
  m_icon.reset();
}

void QtTrayHost::Popup(QMenu& menu) {
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    menu.popup(QCursor::pos());
}

QIcon TrayIconImage(int resourceId) {
  // A rounded badge with "DUR": blue when all is well, orange and red for the two trouble states.
  QColor fill(0x1f, 0x5f, 0xbf);
  if (resourceId == 395)
    fill = QColor(0xe0, 0x8a, 0x00);
  else if (resourceId == 396)
    fill = QColor(0xc8, 0x20, 0x20);
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
    QFont font;
    font.setPixelSize(std::max(6, size * 3 / 8));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("DUR"));
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace shell
