#include "shell/tray/MenuWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "shell/tray/TrayHost.h"
#include "shell/tray/TrayIcon.h"
#include "ui/controls/ModalOwner.h"
#include "ui/messages/QtText.h"

namespace shell {

namespace {

// Whether the window makes a button for `item`: every command, and a submenu the trimming left
// something in.
bool HasButton(const TrayMenuItem& item) {
  return !item.separator && (!item.submenu || !item.children.empty());
}

bool Holds(const TrayMenuItem& item, unsigned id) {
  if (!item.submenu)
    return !item.separator && item.id == id;
  for (const TrayMenuItem& child : item.children)
    if (Holds(child, id))
      return true;
  return false;
}

}  // namespace

CMenuWindow::CMenuWindow(CTrayIcon& tray) : m_tray(tray) {
  setWindowTitle(ui::ToQString(kTitle));
  setWindowIcon(TrayIconImage(CTrayIcon::kNormalIcon));
  m_layout = new QVBoxLayout(this);
  m_layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* intro = new QLabel(ui::ToQString(kIntro), this);
  intro->setObjectName(QStringLiteral("intro"));
  m_layout->addWidget(intro);
  m_tray.SetMenuWindow(this);
}

CMenuWindow::~CMenuWindow() {
  m_tray.SetMenuWindow(nullptr);
}

void CMenuWindow::Show() {
  Refresh();
  m_shown = true;
  if (!m_placed) {
    // Centred on the screen the first time; afterwards where the user left it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      adjustSize();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_placed = true;
  }
  // Shown again while a result window is open, it comes above that window.
  ui::TakeModalOwner(this);
  show();
  raise();
  activateWindow();
  // The keyboard starts at the first command.
  const QList<QPushButton*> buttons = m_commands->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  if (!buttons.isEmpty())
    buttons.front()->setFocus();
}

void CMenuWindow::Refresh() {
  Build(m_tray.RightClickMenu());
}

void CMenuWindow::Build(const TrayMenuModel& menu) {
  m_menu = menu;
  // The old buttons go once their own handlers have returned (a command may come from one of them).
  if (m_commands) {
    m_commands->hide();
    m_commands->deleteLater();
  }
  m_commands = new QWidget(this);
  auto* column = new QVBoxLayout(m_commands);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  const auto chosen = [this](unsigned id) {
    m_tray.OnCommand(id);
  };
  // A separator stands between two groups of buttons only, as a menu shows it: the trimming may have
  // emptied the groups around it.
  bool separate = false;
  for (const TrayMenuItem& item : m_menu.Items()) {
    if (item.separator) {
      separate = column->count() > 0;
      continue;
    }
    if (!HasButton(item))
      continue;
    if (std::exchange(separate, false)) {
      auto* line = new QFrame(m_commands);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      column->addWidget(line);
    }
    auto* button = new QPushButton(ui::ToQString(item.text), m_commands);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 12px;"));
    if (item.submenu) {
      auto* sub = new QMenu(button);
      AddMenuItems(*sub, item.children, chosen);
      button->setMenu(sub);
    } else {
      button->setProperty("command", item.id);
      if (item.checked) {
        button->setCheckable(true);
        button->setChecked(true);
      }
      const unsigned id = item.id;
      connect(button, &QPushButton::clicked, this, [chosen, id] { chosen(id); });
    }
    column->addWidget(button);
  }
  m_layout->addWidget(m_commands);
}

std::vector<unsigned> CMenuWindow::CommandIds() const {
  return m_menu.CommandIds();
}

QPushButton* CMenuWindow::Button(unsigned id) const {
  const int index = ButtonIndex(m_menu, id);
  if (index < 0 || !m_commands)
    return nullptr;
  const QList<QPushButton*> buttons = m_commands->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  return index < buttons.size() ? buttons[index] : nullptr;
}

int CMenuWindow::ButtonIndex(const TrayMenuModel& menu, unsigned id) {
  int index = 0;
  for (const TrayMenuItem& item : menu.Items()) {
    if (!HasButton(item))
      continue;
    if (Holds(item, id))
      return index;
    ++index;
  }
  return -1;
}

CMenuWindowOnDemand::CMenuWindowOnDemand(CTrayIcon& tray) : m_tray(tray) {}

CMenuWindowOnDemand::~CMenuWindowOnDemand() = default;

void CMenuWindowOnDemand::Show() {
  if (!m_window)
    m_window = std::make_unique<CMenuWindow>(m_tray);
  m_window->Show();
}

}  // namespace shell
