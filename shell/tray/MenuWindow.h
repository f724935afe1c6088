#pragma once
// The program's own small window "DUR 점검 프로그램" that holds the tray menu's commands: for a desktop
// without a notification area (GNOME without its extension), where the menu entry, a second start,
// opens it, and where it opens by itself once after a start from the menu or the log-in. It shows the
// commands a right click on the icon would show now (CTrayIcon::RightClickMenu, the same trimming),
// one button each in the menu's order, a submenu as a button that opens it; a chosen command goes
// the menu's way (CTrayIcon::OnCommand), so it does what the menu's does. Closing the window (its
// close box, Escape) only hides it; "종료" with its confirmation ends the program.
//
// The window is made only when it is first to be shown (CMenuWindowOnDemand): most starts never show it
// (a billing program's start, a desktop with a notification area), and its widgets and fonts would
// cost each of them time and memory before the bus name is claimed.
#include <QDialog>

#include <memory>
#include <vector>

#include "shell/frame/FrameParts.h"
#include "shell/tray/TrayMenu.h"

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace shell {

class CTrayIcon;

class CMenuWindow : public QDialog, public MenuWindow {
 public:
  static constexpr char16_t kTitle[] = u"DUR 점검 프로그램";
  static constexpr char16_t kIntro[] =
      u"DUR 점검 프로그램이 실행 중입니다.\n창을 닫아도 프로그램은 계속 실행되며,\n프로그램 메뉴의 "
      u"'DUR 점검 프로그램'으로 이 창을 다시 열 수 있습니다.";

  explicit CMenuWindow(CTrayIcon& tray);
  ~CMenuWindow() override;

  void Show() override;
  bool HasBeenShown() const override { return m_shown; }
  // Builds the buttons again from the menu a right click would show now.
  void Refresh();

  // Every command id the window holds (submenus' included), in the menu's order.
  std::vector<unsigned> CommandIds() const;
  // The button of a command or of the submenu that holds it; null when the window has none.
  QPushButton* Button(unsigned id) const;
  // The position of the button of `id` among the window's buttons (the order Tab goes), -1 when it
  // has none: the window makes one button per command and per submenu that is not empty.
  static int ButtonIndex(const TrayMenuModel& menu, unsigned id);

 private:
  void Build(const TrayMenuModel& menu);

  CTrayIcon& m_tray;
  QVBoxLayout* m_layout = nullptr;
  QWidget* m_commands = nullptr;  // the buttons, made anew by each Refresh
  TrayMenuModel m_menu;
  bool m_shown = false;
  bool m_placed = false;
};

// The frame's menu window, made at its first Show.
class CMenuWindowOnDemand : public MenuWindow {
 public:
  explicit CMenuWindowOnDemand(CTrayIcon& tray);
  ~CMenuWindowOnDemand() override;

  void Show() override;
  bool HasBeenShown() const override { return m_window && m_window->HasBeenShown(); }
  // The window once made; null before.
  CMenuWindow* Window() const { return m_window.get(); }

 private:
  CTrayIcon& m_tray;
  std::unique_ptr<CMenuWindow> m_window;
};

}  // namespace shell
