// The tray icon, its menu and the user menu, offscreen with a fake notification area: the trimming
// rules, the user menu's text form, every command reaching its handler, the portal addresses, the
// companion programs and the doctors' licences of the look-ups.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <random>
#include <set>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "shell/frame/MainFrame.h"
#include "shell/tools/ToolWindowSet.h"
#include "shell/tray/DesktopPagesOpener.h"
#include "shell/tray/DesktopParts.h"
#include "shell/tray/MenuWindow.h"
#include "shell/tray/TrayCommands.h"
#include "shell/tray/TrayIcon.h"
#include "shell/tray/TrayMenu.h"
#include "shell/tray/UserMenuList.h"
#include "shell/tray/UserMenuSelectDlg.h"
#include "tests/shell/support/RecordingFrameParts.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/TrayLookups.h"

namespace {

using namespace shell;

const std::vector<unsigned> kDeveloperIds = {32794, 32795};

bool Shows(const TrayMenuModel& menu, unsigned id) {
  return menu.Contains(id);
}

// Each case builds the tray settings from the developer flag, the institution code and the
// full-view flag, and trims the menu for a right click. It checks the ids that must show or stay
// hidden, whether the full-view command is checked, and what became of the user menu. That last
// check matters because TrimForRightClick can fill the user menu it is given: an empty one ends
// with 19 ids for an ordinary institution, 21 with developer on and 11 for a reduced one.
TEST(TrayMenuTest, RightClickTrimming) {
  struct Case {
    const char* name;
    bool developer;
    std::u16string admin;
    bool full;
    std::vector<int> userMenu;
    std::vector<unsigned> shown, hidden;
    bool fullChecked;
    size_t userMenuAfter;  // size of the user menu afterwards
  };
  // 32794 is gated by the developer flag. The "developer off" case hides it from the menu, yet the
  // user menu still counts 2 afterwards, so trimming hides ids without removing them from the
  // vector.
  const std::vector<int> mine = {32789, 32794};
  const Case cases[] = {
      {"ordinary, developer off, no user menu: mode 1 without the log commands",
       false,
       u"12345678",
       false,
       {},
       {32789, 32790, 32791, 32803, 32801, 32819, 32826, 57665},
       {32794, 32795, 32807},
       false,
       19},
      {"ordinary, developer on", true, u"12345678", false, {}, {32794, 32795, 32789}, {32807}, false, 21},
      {"reduced institution, first click: the mode-3 set",
       false,
       u"12945678",
       false,
       {},
       {32796, 32797, 57664, 32809, 32811, 32807, 32819, 57665},
       {32794, 32795, 32789, 32805, 32790, 32791, 32792, 32793, 32803, 32801},
       false,
       11},
      {"reduced institution, developer on still hides the log",
       true,
       u"12945678",
       false,
       {},
       {32807},
       {32794, 32795},
       false,
       11},
      {"reduced institution in the full view",
       false,
       u"12945678",
       true,
       {},
       {32789, 32790, 32807},
       {32794},
       true,
       0},
      {"user menu 32789|32794, developer off",
       false,
       u"12345678",
       false,
       mine,
       {32789, 32819, 32826, 57665},
       {32794, 32790, 32796, 32809, 32807, 57664},
       false,
       2},
      {"user menu in the full view",
       false,
       u"12345678",
       true,
       mine,
       {32789, 32790, 32796, 32807},
       {32794},
       true,
       2},
      {"reduced with a user menu keeps the full-view command",
       false,
       u"12945678",
       false,
       {32796},
       {32796, 32807},
       {32789},
       false,
       1},
      {"short institution code counts as ordinary", false, u"12", false, {}, {32789}, {32807}, false, 19},
  };
  // The full-view case with an empty user menu ends with 0 ids, so the filling seen in the other
  // empty cases happens only outside the full view.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const and the trim may change the user menu, so each case works on its own
    // copy.
    std::vector<int> userMenu = c.userMenu;
    // The braces fill the settings in this order: developer flag, institution code, full view.
    const TrayMenuModel menu = TrimForRightClick({c.developer, c.admin, c.full}, userMenu);
    for (unsigned id : c.shown)
      EXPECT_TRUE(Shows(menu, id)) << id;
    for (unsigned id : c.hidden)
      EXPECT_FALSE(Shows(menu, id)) << id;
    EXPECT_EQ(menu.IsChecked(ID_FULL_MENU), c.fullChecked);
    // Comparing only the size tells a filled default set apart from a user menu that was left as
    // it was.
    EXPECT_EQ(userMenu.size(), c.userMenuAfter);
  }
}

TEST(TrayMenuTest, FullMenuToggleAndUserMenuChoice) {
  // The full view never shows the log commands, whatever the user menu holds.
  for (bool full : {true, false}) {
    // With full off, the menu follows the user menu, which does not hold 32790. With full on,
    // 32790 appears as well. The log ids 32794 and 32795 stay out either way.
    const TrayMenuModel menu = TrimForFullMenuToggle({32794, 32795, 32789}, full);
    EXPECT_FALSE(menu.Contains(32794));
    EXPECT_FALSE(menu.Contains(32795));
    EXPECT_EQ(menu.IsChecked(ID_FULL_MENU), full);
    EXPECT_EQ(menu.Contains(32790), full);
  }
  // An empty user menu with full off drops every id in the list below but keeps 32796, so the menu
  // is never left without that command.
  const TrayMenuModel empty = TrimForFullMenuToggle({}, false);
  for (unsigned id : {32789u, 32805u, 32790u, 32791u, 32792u, 32793u, 32803u, 32801u, 32815u, 32814u, 32812u,
                      32811u, 32809u})
    EXPECT_FALSE(empty.Contains(id)) << id;
  EXPECT_TRUE(empty.Contains(32796));

  // After a user-menu choice, an ordinary institution gets no full-view command and a reduced one
  // keeps it, the same as the "reduced with a user menu" right-click case.
  EXPECT_FALSE(TrimAfterUserMenuChoice({32790}, u"12345678").Contains(ID_FULL_MENU));
  EXPECT_TRUE(TrimAfterUserMenuChoice({32790}, u"12945678").Contains(ID_FULL_MENU));
  const TrayMenuModel chosen = TrimAfterUserMenuChoice({32790}, u"12345678");
  EXPECT_TRUE(chosen.Contains(32790));
  EXPECT_FALSE(chosen.Contains(32789));
  EXPECT_TRUE(chosen.Contains(32836));  // outside the table: never trimmed
  EXPECT_TRUE(chosen.Contains(57665));
}

// The setting text is split on '|' and empty fields are dropped. Each field becomes the number its
// leading digits give: "abc" gives 0 and "12x" gives 12. JoinUserMenu writes the ids back with '|'
// between them and gives an empty text for no ids.
TEST(TrayMenuTest, UserMenuSettingText) {
  struct Case {
    std::u16string text;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {u"32789|32805|32790", {32789, 32805, 32790}},
      {u"32789||32790|", {32789, 32790}},
      {u"|||", {}},
      {u"", {}},
      {u"abc|32789", {0, 32789}},
      {u"12x|7", {12, 7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseUserMenuSetting(c.text), c.ids) << plat::Utf16ToUtf8(c.text);
  EXPECT_EQ(JoinUserMenu({32789, 32805, 32790}), u"32789|32805|32790");
  EXPECT_EQ(JoinUserMenu({}), u"");
  // Every forwarded id of the menu.
  for (unsigned id : TrayMenuModel::Load().CommandIds())
    EXPECT_TRUE(IsForwardedCommand(id)) << id;
  // 40001 is not a menu command but is still forwarded, while 32798 is not forwarded at all.
  EXPECT_TRUE(IsForwardedCommand(40001));
  EXPECT_FALSE(IsForwardedCommand(32798));
}

// A notification area that can come and go, and remembers what it was asked.
class FakeTrayHost : public TrayHost {
 public:
  // Setting this false makes Create fail, so a test can bring the area back later through
  // OnTaskbarCreated.
  bool IsAvailable() const override { return available; }
  // Counting adds lets a test prove the icon went in only once. The tip and the menu are kept so
  // they can be compared with the tray's own.
  bool Add(const QIcon&, const QString& tip, QMenu* menu) override {
    ++adds;
    this->tip = tip;
    contextMenu = menu;
    return true;
  }
  void SetIcon(const QIcon&) override { ++iconChanges; }
  // Only the menu pointer is cleared; the add count stays, so a remove followed by a re-add still
  // shows up in it.
  void Remove() override { contextMenu = nullptr; }
  // Records the menu instead of showing it, so `popped` tells whether a command reopened the menu
  // at the pointer.
  void Popup(QMenu& menu) override { popped = &menu; }
  bool available = true;
  int adds = 0;
  int iconChanges = 0;
  QString tip;
  QMenu* contextMenu = nullptr;
  QMenu* popped = nullptr;
};

// Gathers the command ids from each action's data, walking into submenus. Separators are skipped,
// and an action that opens a submenu adds only the ids inside that submenu, not one of its own.
std::set<unsigned> Ids(const QMenu& menu) {
  std::set<unsigned> ids;
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      const std::set<unsigned> sub = Ids(*action->menu());
      ids.insert(sub.begin(), sub.end());
    } else if (!action->isSeparator()) {
      ids.insert(action->data().toUInt());
    }
  }
  return ids;
}

// Depth-first search that returns the first action whose data equals `id`, looking inside a
// submenu before the actions after it; gives nullptr when nothing matches.
QAction* FindAction(const QMenu& menu, unsigned id) {
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      if (QAction* found = FindAction(*action->menu(), id))
        return found;
    } else if (!action->isSeparator() && action->data().toUInt() == id) {
      return action;
    }
  }
  return nullptr;
}

// Stands in for the look-up windows that the fixture installs with SetTrayLookups, recording each
// call as text so the order and arguments can be compared.
class FakeLookups : public ui::TrayLookups {
 public:
  int ShowDrugSearch() override {
    calls.push_back("drug");
    return 0;
  }
  // Keeps the licences it was offered and returns `kept` as the licence the user typed. A second
  // call therefore shows what the first call stored.
  std::u16string RunParticularDisease(const std::u16string& admin,
                                      const std::vector<std::u16string>& known) override {
    calls.push_back("disease " + plat::Utf16ToUtf8(admin));
    licences = known;
    return kept;
  }
  // Copies `patient` into the form result and returns `ok`, so `ok = false` acts like a form the
  // user cancelled.
  bool RunPersonInjectInput(const std::u16string& admin, const std::vector<std::u16string>&,
                            ui::PatientInput& entered) override {
    calls.push_back("input " + plat::Utf16ToUtf8(admin));
    entered = patient;
    return ok;
  }
  // The chooser gets narrow strings. Recording them space-separated lets a test check their exact
  // bytes.
  int SelectMediHistory(const std::string& jumin, const std::string& admin,
                        const std::string& licence) override {
    calls.push_back("chooser " + jumin + " " + admin + " " + licence);
    return 0;
  }
  std::vector<std::string> calls;
  std::vector<std::u16string> licences;
  std::u16string kept;
  bool ok = true;
  ui::PatientInput patient;
};

// The commands with every handler recorded instead of run.
class RecordingCommands : public CTrayCommands {
 public:
  using CTrayCommands::CTrayCommands;
  void OnUserMenu() override { Add("user"); }
  void OnFullMenu() override { Add("full"); }
  void OnDrugInfo() override { Add("drug"); }
  void OnParticularDisease() override { Add("disease"); }
  void OnPersonInjectHistory() override { Add("inject"); }
  // Recording the page id lets the command table check which portal page each command maps to.
  void OnPortalPage(CMainFrame&, const std::string& id) override { Add("portal " + id); }
  void OnSyncHistory() override { Add("synchist"); }
  void OnSendHistory() override { Add("sendhist"); }
  void OnLogView() override { Add("log"); }
  void OnConfig(CMainFrame&) override { Add("config"); }
  void OnHelp(CMainFrame&) override { Add("help"); }
  // Records only the name and starts nothing; the real start is tested on its own.
  void RunProgram(const std::string& name) override { Add("run " + name); }
  void Add(std::string what) { handled.push_back(std::move(what)); }
  std::vector<std::string> handled;
};

// Each test gets a temporary home holding the two ini files. WithWidgetApp supplies the widget
// application the Qt objects need.
class TrayTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  void SetUp() override {
    // The files are written before Initialize so the configuration reads developer on, a portal
    // URL and the institution code 12345678.
    m_home.write("tarvenix.ini",
                 "[Menu]\r\nDeveloper=1\r\n[Server]\r\nPortalURL=https://portal.example/dur/\r\n");
    m_home.write("Sched.ini", "[SyncDB]\r\nAdminCode=12345678\r\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    // The look-ups are a process-wide hook, so TearDown removes the fake before this fixture and
    // its member go away.
    ui::SetTrayLookups(&m_lookups);
  }
  void TearDown() override { ui::SetTrayLookups(nullptr); }

  // Builds the frame on fake timers, a fixed random engine and recording parts. `commands` may be
  // null. Application commands are recorded as "app <id>" so 57664 and 57665 can be seen. A second
  // call replaces the earlier frame.
  CMainFrame& Frame(FrameCommands* commands) {
    CMainFrame::Services services;
    services.timers = &m_timers;
    services.random = &m_random;
    services.parts = m_parts.All();
    services.parts.commands = commands;
    services.appCommand = [this](unsigned id) {
      m_events.Add("app " + std::to_string(id));
    };
    m_frame = std::make_unique<CMainFrame>(std::move(services));
    return *m_frame;
  }

  tvxtest::TempHome m_home;
  tvxtest::RecordingMessageSink m_sink;
  // This is built from m_sink, so m_sink must be declared first; m_parts likewise takes m_events,
  // which comes before it.
  tvxtest::ScopedMessageSink m_scoped{m_sink};
  tvxtest::FrameEvents m_events;
  tvxtest::RecordingFrameParts m_parts{m_events};
  plat::FakeTimerSet m_timers;
  std::mt19937 m_random;
  std::unique_ptr<CMainFrame> m_frame;
  FakeLookups m_lookups;
  FakeTrayHost m_host;
  CUserMenuList m_userMenu;
  CToolWindowSet m_windows;
};

TEST_F(TrayTest, IconIsAddedOnceAHostAppearsAndMenuIsBuiltOnEachRightClick) {
  CTrayIcon tray(m_host, m_userMenu);
  m_host.available = false;
  CMainFrame& frame = Frame(nullptr);
  // With no notification area, Create returns false and nothing is added.
  EXPECT_FALSE(tray.Create(frame));
  EXPECT_EQ(m_host.adds, 0);
  m_host.available = true;
  tray.OnTaskbarCreated();
  // The second notice must not add a second icon.
  tray.OnTaskbarCreated();
  EXPECT_EQ(m_host.adds, 1);
  EXPECT_EQ(m_host.tip, QStringLiteral("Velmora Tarvenix"));
  ASSERT_EQ(m_host.contextMenu, &tray.ContextMenu());

  // Developer on, ordinary institution: the log commands are there; the user menu gets mode 1.
  emit tray.ContextMenu().aboutToShow();
  std::set<unsigned> ids = Ids(tray.ContextMenu());
  EXPECT_TRUE(ids.count(32794));
  EXPECT_TRUE(ids.count(32795));
  EXPECT_FALSE(ids.count(32807));
  // 21 is the developer-on default set, the same count as the "ordinary, developer on" trimming
  // case.
  EXPECT_EQ(m_userMenu.m_userMenuIds.size(), 21u);

  // The settings are read again at every right click.
  plat::WriteProfileString(m_home.file("tarvenix.ini"), "Menu", "Developer", "0");
  emit tray.ContextMenu().aboutToShow();
  ids = Ids(tray.ContextMenu());
  EXPECT_FALSE(ids.count(32794));

  // A chosen command reaches the frame as WM_COMMAND; the frame runs the application's about box.
  ASSERT_TRUE(frame.LoadFrame());
  QAction* about = FindAction(tray.ContextMenu(), 57664);
  ASSERT_NE(about, nullptr);
  about->trigger();
  // Flushes posted events so the command has reached the frame before the check.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(m_events.Has("app 57664"));
}

// Each id goes through the frame's WindowProc as WM_COMMAND. Expecting exactly one recorded entry
// catches a handler that runs twice or a command sent to the wrong one.
TEST_F(TrayTest, EveryCommandReachesItsHandler) {
  CTrayIcon tray(m_host, m_userMenu);
  RecordingCommands commands(tray, m_userMenu, m_windows);
  CMainFrame& frame = Frame(&commands);
  struct Case {
    unsigned id;
    std::string handler;
  };
  const Case cases[] = {
      {32819, "user"},
      {32809, "drug"},
      {32811, "portal MP00000141"},
      {32814, "portal MP00000075"},
      {32812, "disease"},
      {32815, "inject"},
      {32826, "portal MP00000236"},
      {32827, "portal MP00000232"},
      {32828, "portal MP00000233"},
      {32829, "portal MP00000234"},
      {32830, "portal MP00000235"},
      {32831, "portal MP00000733"},
      {32832, "portal MP00000237"},
      {32833, "portal MP00001058"},
      {32834, "portal MP10000037"},
      {32835, "portal MP10000036"},
      {32836, "portal MP00000644"},
      {32816, "portal MP00000192"},
      {32813, "portal MP00000171"},
      {40005, "portal MP00000203"},

      {32790, "synchist"},
      {32791, "run korvend"},

      {32793, "sendhist"},
      {32794, "log"},
      {32795, "run balmire"},
      {32796, "config"},
      {32803, "run wenlotrix"},
      {32801, "run quintrel"},
      {32797, "help"},
      {32807, "full"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so an entry cannot carry over from the case before.
    commands.handled.clear();
    frame.WindowProc(plat::WM_COMMAND, c.id, 0);
    EXPECT_EQ(commands.handled, std::vector<std::string>{c.handler}) << c.id;
  }
  // Forwarded but handled by nobody, and the application's own two.
  commands.handled.clear();
  // These two are forwarded but nothing here handles them, so nothing must be recorded.
  for (unsigned id : {40001u, 40002u})
    frame.WindowProc(plat::WM_COMMAND, id, 0);
  EXPECT_TRUE(commands.handled.empty());
  frame.WindowProc(plat::WM_COMMAND, 57664, 0);
  frame.WindowProc(plat::WM_COMMAND, 57665, 0);
  EXPECT_TRUE(m_events.Has("app 57664"));
  EXPECT_TRUE(m_events.Has("app 57665"));
  // Every command id of the menu is in the table above, one of the application's, or one the frame
  // carries out itself (the syncs and the resend, RealHandlersStartSyncResendAndPages).
  std::set<unsigned> covered = {57664, 57665, 32789, 32792, 32805};
  for (const Case& c : cases)
    covered.insert(c.id);
  // Any menu command that is not covered fails here, so a new command must be added to the table
  // or to `covered`.
  for (unsigned id : TrayMenuModel::Load().CommandIds())
    EXPECT_TRUE(covered.count(id)) << id;
}

// These use the real handlers: the recording frame parts log the sync, drug database, resend and
// portal events that the four commands set off.
TEST_F(TrayTest, RealHandlersStartSyncResendAndPages) {
  CTrayIcon tray(m_host, m_userMenu);
  CTrayCommands commands(tray, m_userMenu, m_windows);
  CMainFrame& frame = Frame(&commands);
  frame.WindowProc(plat::WM_COMMAND, 32789, 0);
  frame.WindowProc(plat::WM_COMMAND, 32792, 0);
  frame.WindowProc(plat::WM_COMMAND, 32805, 0);
  frame.WindowProc(plat::WM_COMMAND, 32811, 0);
  EXPECT_TRUE(m_events.Has("sync.Start 트레이"));
  EXPECT_TRUE(m_events.Has("sync.DrugDb"));
  EXPECT_TRUE(m_events.Has("resend.Start 트레이"));
  EXPECT_TRUE(m_events.Has("pages.Portal MP00000141"));
}

// "도움말 보기" opens the help's first topic; before a sync has brought the help, a box says so.
TEST_F(TrayTest, TheHelpOpensItsFirstTopicOrSaysItIsNotThereYet) {
  CTrayIcon tray(m_host, m_userMenu);
  CTrayCommands commands(tray, m_userMenu, m_windows);
  CMainFrame& frame = Frame(&commands);
  // The path is worked out before the file exists and is reused for both checks.
  const std::string topic = m_home.file("help/index.htm");
  // No topic file yet: a common message box shows kNoHelpYet and no help page opens.
  frame.WindowProc(plat::WM_COMMAND, ID_HELP_VIEW, 0);
  EXPECT_FALSE(m_events.Has("pages.Help " + topic));
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_TRUE(m_sink.shown[0].common);
  EXPECT_EQ(m_sink.shown[0].text, CTrayCommands::kNoHelpYet);

  // Once the first topic exists, the same command opens it and shows no message.
  m_home.write("help/index.htm", "<html><body>도움말</body></html>");
  m_sink.shown.clear();
  frame.WindowProc(plat::WM_COMMAND, ID_HELP_VIEW, 0);
  EXPECT_TRUE(m_events.Has("pages.Help " + topic));
  EXPECT_TRUE(m_sink.shown.empty());
}

TEST_F(TrayTest, PortalAddressesAreEncodedAndRefusedOutsideWeb) {
  std::vector<std::string> opened;
  // The opener callback stands in for the browser, and its result becomes OpenPortalPage's result.
  CDesktopPages pages([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  EXPECT_TRUE(pages.OpenPortalPage("MP00000141"));
  // The page id is percent-encoded ('&' becomes %26 and ' ' becomes %20), so it cannot break the
  // query string it is put into.
  EXPECT_TRUE(pages.OpenPortalPage("A&B C"));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0],
            "https://portal.example/dur/index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=MP00000141");
  EXPECT_EQ(opened[1],
            "https://portal.example/dur/index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=A%26B%20C");
  EXPECT_TRUE(m_sink.shown.empty());

  // A portal that is not http/https, or a browser that does not start, tells the user.
  plat::WriteProfileString(m_home.file("tarvenix.ini"), "Server", "PortalURL", "file:///etc/");
  // The configuration keeps the URL it loaded, so it must be loaded again after the ini changes.
  core::g_cfgDur.LoadIni();
  // A file URL is refused before the opener is called, which is why `opened` still holds two
  // entries.
  EXPECT_FALSE(pages.OpenPortalPage("MP00000141"));
  // A browser that fails to start also fails the call and shows a message.
  CDesktopPages broken([](const std::string&) { return false; });
  plat::WriteProfileString(m_home.file("tarvenix.ini"), "Server", "PortalURL", "https://portal.example/");
  core::g_cfgDur.LoadIni();
  EXPECT_FALSE(broken.OpenPortalPage("MP00000141"));
  EXPECT_EQ(opened.size(), 2u);
  // One message for each of the two failures, both common boxes with the same text.
  ASSERT_EQ(m_sink.shown.size(), 2u);
  for (const auto& shown : m_sink.shown) {
    EXPECT_TRUE(shown.common);
    EXPECT_EQ(shown.text, u"서비스를 준비중 입니다.");
  }
}

// The companion programs go by their names here; a failed start is logged with the file it tried.
TEST_F(TrayTest, CompanionProgramsStartFromTheProgramFolder) {
  auto log = std::make_shared<tvxtest::RecordingSink>();
  core::g_durLogger.SetSink(log);
  CTrayIcon tray(m_host, m_userMenu);
  CTrayCommands commands(tray, m_userMenu, m_windows);
  EXPECT_EQ(CTrayCommands::CompanionProgram(32791), "korvend");
  // The companion path is the program's name inside the home folder.
  EXPECT_EQ(CTrayCommands::CompanionPath("korvend"), m_home.file("korvend"));
  // With no file there, the start fails: the user sees a message and the log gets one entry naming
  // the path it tried.
  commands.RunProgram("korvend");  // not installed
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_EQ(m_sink.shown[0].text, u"서비스를 준비중 입니다.");
  m_home.write("balmire", "#!/bin/sh\nexit 0\n");
  ::chmod(m_home.file("balmire").c_str(), 0700);
  commands.RunProgram("balmire");
  EXPECT_EQ(m_sink.shown.size(), 1u);
  // The sink is detached before its entries are read, and they are read under its mutex.
  core::g_durLogger.SetSink(nullptr);
  std::lock_guard lock(log->mutex);
  ASSERT_EQ(log->entries.size(), 1u);
  EXPECT_EQ(log->entries[0].message, "RunProgram failed: " + m_home.file("korvend"));
}

TEST_F(TrayTest, LookupsGetTheLicencesAndStoreWhatWasTyped) {
  {
    // Only DUR_PRSC is created here, so the commands must create DUR_DOCINFO themselves for the
    // counts below to work.
    core::CppSQLite3DB db;
    db.open(m_home.file("tarvenix.db"));
    db.execDML("CREATE TABLE DUR_PRSC (PRSC_KEY TEXT);");
  }
  CTrayIcon tray(m_host, m_userMenu);
  CTrayCommands commands(tray, m_userMenu, m_windows);
  m_lookups.kept = u"1'2345";
  // Two calls with the same typed licence store it once, and the second call is offered the
  // licence the first one stored.
  commands.OnParticularDisease();
  commands.OnParticularDisease();
  EXPECT_EQ(m_lookups.licences, std::vector<std::u16string>{u"1'2345"});
  // A completed form stores its licence and opens the chooser. The cancelled second form stores
  // nothing and reaches no chooser, which the recorded calls show.
  m_lookups.patient = {u"8001011234567", u"12345678", u"054321"};
  commands.OnPersonInjectHistory();
  m_lookups.ok = false;
  commands.OnPersonInjectHistory();
  EXPECT_EQ(m_lookups.calls,
            (std::vector<std::string>{"disease 12345678", "disease 12345678", "input 12345678",
                                      "chooser 8001011234567 12345678 054321", "input 12345678"}));
  core::CppSQLite3DB db;
  db.open(m_home.file("tarvenix.db"));
  // Two rows: the one disease licence and the one form licence.
  EXPECT_EQ(db.execScalar("SELECT count(*) FROM DUR_DOCINFO"), 2);
  // The quote inside the licence is stored as typed; the SQL query doubles it to match.
  EXPECT_EQ(db.execScalar("SELECT count(*) FROM DUR_DOCINFO WHERE DOC_LIC_NO = '1''2345'"), 1);

  // Without the look-up windows the user is told.
  ui::SetTrayLookups(nullptr);
  commands.OnDrugInfo();
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_EQ(m_sink.shown[0].text, u"서비스를 준비중 입니다.");
}

// The right click reads the saved institution code for its menu and gives it to the message headers
// while they have none; a code the headers have stays.
TEST_F(TrayTest, ARightClickGivesTheHeadersTheSavedInstitutionCodeWhileTheyHaveNone) {
  CTrayIcon tray(m_host, m_userMenu);
  // The header code is global, so the test empties it here and again at the end to leave other
  // tests unaffected.
  core::g_strAdminCodeA.Set("");
  emit tray.ContextMenu().aboutToShow();
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "12345678");
  // A later code in the ini does not replace the code the headers already have.
  plat::WriteProfileString(m_home.file("Sched.ini"), "SyncDB", "AdminCode", "11911111");
  emit tray.ContextMenu().aboutToShow();
  EXPECT_EQ(core::g_strAdminCodeA.Get(), "12345678");
  core::g_strAdminCodeA.Set("");
}

// What was typed into the medication-history form reaches the chooser as the wire text its requests
// carry (CP949), not in another encoding.
TEST_F(TrayTest, TheMediHistoryChooserGetsWhatWasTypedAsWireText) {
  CTrayIcon tray(m_host, m_userMenu);
  CTrayCommands commands(tray, m_userMenu, m_windows);
  // The identity number stays ASCII, while the other two fields carry non-ASCII characters whose
  // wire bytes the chooser must receive.
  m_lookups.patient = {u"8001011234567", u"1234567가", u"05432나"};
  commands.OnPersonInjectHistory();
  ASSERT_FALSE(m_lookups.calls.empty());
  EXPECT_EQ(m_lookups.calls.back(), "chooser 8001011234567 1234567\xB0\xA1 05432\xB3\xAA");
}

// Replaces the selection dialog: it records what it was offered, hands back `chosen` and returns
// `answer` as accept or cancel. The other handlers stay real.
class ChoosingCommands : public CTrayCommands {
 public:
  using CTrayCommands::CTrayCommands;
  bool ChooseUserMenu(std::vector<int>& ids) override {
    offered = ids;
    ids = chosen;
    return answer;
  }
  std::vector<int> offered, chosen;
  bool answer = true;
};

TEST_F(TrayTest, UserMenuAndFullMenuShowTheMenuAgain) {
  CTrayIcon tray(m_host, m_userMenu);
  ChoosingCommands commands(tray, m_userMenu, m_windows);
  m_userMenu.m_userMenuIds = {32789, 32790};
  tray.m_bFullMenu = true;
  commands.chosen = {32793};
  // A cancelled choice leaves the ids, the ini and the screen untouched.
  commands.answer = false;
  const std::string ini = m_home.file("tarvenix.ini");
  commands.OnUserMenu();
  EXPECT_EQ(m_host.popped, nullptr);
  EXPECT_EQ(m_userMenu.m_userMenuIds, (std::vector<int>{32789, 32790}));
  EXPECT_EQ(plat::GetProfileString(ini, "Menu", "UserMenuSetting", "none"), "none");
  commands.answer = true;
  commands.OnUserMenu();
  // Accepting is offered the current user menu, stores the choice, saves it to the ini, leaves the
  // full view and pops the menu again.
  EXPECT_EQ(commands.offered, (std::vector<int>{32789, 32790}));
  EXPECT_EQ(m_userMenu.m_userMenuIds, std::vector<int>{32793});
  // The choice is on disk at once, whatever ends the program later.
  EXPECT_EQ(plat::GetProfileString(ini, "Menu", "UserMenuSetting", "none"), "32793");
  EXPECT_FALSE(tray.m_bFullMenu);
  ASSERT_EQ(m_host.popped, &tray.PopupMenu());
  std::set<unsigned> ids = Ids(tray.PopupMenu());
  EXPECT_TRUE(ids.count(32793));
  EXPECT_FALSE(ids.count(32789));
  // An ordinary institution gets no full-view command after a user-menu choice.
  EXPECT_FALSE(ids.count(32807));

  // Each call flips the full view and pops the menu again. The full view checks 32807 and still
  // hides 32794. Turning it off brings back the user menu, {32793}, so 32789 is gone.
  commands.OnFullMenu();
  EXPECT_TRUE(tray.m_bFullMenu);
  QAction* full = FindAction(tray.PopupMenu(), 32807);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->isChecked());
  EXPECT_FALSE(Ids(tray.PopupMenu()).count(32794));
  commands.OnFullMenu();
  EXPECT_FALSE(Ids(tray.PopupMenu()).count(32789));
}

// The menu window holds exactly what a right click on the icon shows now: the same trimming by [Menu]
// Developer, the institution code, the user menu and the full-menu view.
TEST_F(TrayTest, TheMenuWindowHoldsWhatARightClickShows) {
  // For each case the settings are written, the window is shown and its command ids are taken;
  // then the same state is right-clicked and both sets must match.
  struct Case {
    const char* name;
    const char* developer;
    const char* adminCode;
    std::vector<int> userMenu;
    bool fullMenu;
    std::vector<unsigned> absent;
    std::vector<unsigned> present;
  } cases[] = {
      {"developer, an ordinary institution",
       "1",
       "12345678",
       {},
       false,
       {32807},
       {32794, 32795, 32796, 57665}},
      {"an ordinary institution", "0", "12345678", {}, false, {32794, 32795, 32807}, {32789, 32796, 57665}},
      {"a reduced institution",
       "1",
       "11911111",
       {},
       false,
       {32789, 32805, 32790, 32791, 32792, 32793, 32794, 32795, 32803, 32801},
       {32796, 32797, 57664, 32809, 32807, 57665}},
      {"a reduced institution, full view",
       "0",
       "11911111",
       {32796},
       true,
       {32794, 32795},
       {32789, 32807, 57665}},
      {"a user menu",
       "1",
       "12345678",
       {32789, 32796},
       false,
       {32790, 32803, 32807},
       {32789, 32796, 32819, 57665}},
  };
  CTrayIcon tray(m_host, m_userMenu);
  CMenuWindow window(tray);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::WriteProfileString(m_home.file("tarvenix.ini"), "Menu", "Developer", c.developer);
    plat::WriteProfileString(m_home.file("Sched.ini"), "SyncDB", "AdminCode", c.adminCode);
    // The user menu is set before Show because it is part of what decides the window's commands.
    m_userMenu.m_userMenuIds = c.userMenu;
    tray.m_bFullMenu = c.fullMenu;
    window.Show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("DUR 점검 프로그램"));
    const std::vector<unsigned> shown = window.CommandIds();
    // The same state, right-clicked.
    m_userMenu.m_userMenuIds = c.userMenu;
    emit tray.ContextMenu().aboutToShow();
    EXPECT_EQ(std::set<unsigned>(shown.begin(), shown.end()), Ids(tray.ContextMenu()));
    for (unsigned id : c.absent)
      EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 0) << id;
    for (unsigned id : c.present) {
      // Each expected id must appear exactly once and have a button.
      EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 1) << id;
      EXPECT_NE(window.Button(id), nullptr) << id;
    }
    if (c.fullMenu) {
      EXPECT_TRUE(window.Button(32807)->isChecked());
    }
    window.close();
    // Pending deferred deletions are processed before the next case reuses the same window object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A button does what the menu's command does (the same way to the frame); the full-menu view changes
// the window instead of opening the menu at the pointer; closing the window ends nothing.
TEST_F(TrayTest, TheMenuWindowsButtonsRunTheMenusCommands) {
  // A reduced institution, so the window has the full-view button 32807 to press.
  plat::WriteProfileString(m_home.file("Sched.ini"), "SyncDB", "AdminCode", "11911111");
  CTrayIcon tray(m_host, m_userMenu);
  RecordingCommands commands(tray, m_userMenu, m_windows);
  CMainFrame& frame = Frame(&commands);
  ASSERT_TRUE(frame.LoadFrame());
  // The frame is loaded and the icon created so that buttons can send commands to the frame.
  ASSERT_TRUE(tray.Create(frame));
  CMenuWindow window(tray);
  window.Show();
  struct Case {
    unsigned id;
    std::string handler;
  };
  for (const Case& c : {Case{32796, "config"}, Case{32811, "portal MP00000141"},
                        Case{32828, "portal MP00000233"}, Case{32807, "full"}}) {
    SCOPED_TRACE(c.id);
    commands.handled.clear();
    QPushButton* button = window.Button(c.id);
    ASSERT_NE(button, nullptr);
    // A button with a submenu runs its command through that submenu's action; any other button is
    // clicked.
    if (QMenu* sub = button->menu()) {
      QAction* action = FindAction(*sub, c.id);
      ASSERT_NE(action, nullptr);
      action->trigger();
    } else {
      button->click();
    }
    // Commands reach the frame through posted events, so these are flushed before the check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(commands.handled, std::vector<std::string>{c.handler});
  }
  // 57665 is an application command, so it ends up at the frame's appCommand.
  window.Button(57665)->click();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(m_events.Has("app 57665"));

  // The real full-menu command: the open window shows the full view, no menu pops up.
  ChoosingCommands real(tray, m_userMenu, m_windows);
  ASSERT_FALSE(tray.m_bFullMenu);
  // The reduced view has no 32789 button until the full view turns on.
  EXPECT_EQ(window.Button(32789), nullptr);
  // While the window is open, the full view rebuilds the window and pops up no menu.
  real.OnFullMenu();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tray.m_bFullMenu);
  EXPECT_EQ(m_host.popped, nullptr);
  ASSERT_NE(window.Button(32789), nullptr);
  EXPECT_TRUE(window.Button(32807)->isChecked());

  // Closing only hides the window: it remembers having been shown, the event loop does not end and
  // the frame stays open.
  window.close();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.HasBeenShown());
  EXPECT_FALSE(m_events.Has("endLoop"));
  EXPECT_FALSE(frame.IsClosed());
  // Closed, the full-menu command opens the menu at the pointer again.
  real.OnFullMenu();
  EXPECT_EQ(m_host.popped, &tray.PopupMenu());
}

// The program's desktop pieces make the menu window only when it is first to be shown: every start
// makes the pieces, and most never show the window.
TEST_F(TrayTest, TheMenuWindowIsMadeWhenItIsFirstShown) {
  // Counts the top-level widgets carrying the window's title; each match adds 1 from the bool
  // comparison.
  const auto windows = [] {
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
      count += widget->windowTitle() == QStringLiteral("DUR 점검 프로그램");
    return count;
  };
  DesktopParts desktop;
  FrameParts parts;
  // AddTo gives the parts a menu window but makes no widget yet.
  desktop.AddTo(parts);
  ASSERT_NE(parts.menuWindow, nullptr);
  EXPECT_EQ(windows(), 0);
  EXPECT_FALSE(parts.menuWindow->HasBeenShown());
  parts.menuWindow->Show();
  // The second Show reuses the window made by the first, so the count stays at one.
  parts.menuWindow->Show();
  EXPECT_EQ(windows(), 1);
  EXPECT_TRUE(parts.menuWindow->HasBeenShown());
}

TEST_F(TrayTest, UserMenuIsSavedAndLoaded) {
  m_userMenu.m_userMenuIds = {32789, 32805, 32790};
  // Saving writes the ids joined with '|' under [Menu] UserMenuSetting.
  m_userMenu.SaveUserMenu();
  EXPECT_EQ(plat::GetProfileString(m_home.file("tarvenix.ini"), "Menu", "UserMenuSetting", "?"),
            "32789|32805|32790");
  // The configuration is initialized again so that loading from the ini sees the text just saved.
  core::g_cfgDur.Initialize();
  CUserMenuList loaded;
  loaded.LoadUserMenu(kUserMenuFromIni);
  EXPECT_EQ(loaded.m_userMenuIds, (std::vector<int>{32789, 32805, 32790}));
  loaded.m_userMenuIds.clear();
  // An empty user menu is saved as an empty text.
  loaded.SaveUserMenu();
  EXPECT_EQ(plat::GetProfileString(m_home.file("tarvenix.ini"), "Menu", "UserMenuSetting", "?"), "");
  loaded.LoadUserMenu(kUserMenuReduced);
  // The reduced default holds 11 ids, the same count as a reduced institution's first right click.
  EXPECT_EQ(loaded.m_userMenuIds.size(), 11u);
}

TEST_F(TrayTest, UserMenuDialogAddsOnceAndRefusesAnEmptyChoice) {
  CUserMenuSelectDlg dialog;
  // 99999 is in no list: the chosen list shows only 32790, yet the id stays in m_arrIds until a
  // choice is accepted.
  dialog.m_arrIds = {32790, 99999};
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.AllList()->count(), 21);
  ASSERT_EQ(dialog.ChosenList()->count(), 1);
  EXPECT_EQ(dialog.ChosenList()->item(0)->text(), QStringLiteral("동기화 이력조회"));
  dialog.AllList()->item(0)->setSelected(true);
  // This row is already chosen, so adding puts in only row 0 and then clears the selection.
  dialog.AllList()->item(2)->setSelected(true);  // already chosen
  dialog.OnAdd();
  ASSERT_EQ(dialog.ChosenList()->count(), 2);
  EXPECT_EQ(dialog.ChosenList()->item(1)->text(), QStringLiteral("기준자료 동기화"));
  EXPECT_FALSE(dialog.AllList()->item(0)->isSelected());

  dialog.ChosenList()->selectAll();
  // Removing every row and pressing OK is refused with a message. The dialog is not accepted and
  // m_arrIds keeps its earlier ids.
  dialog.OnRemove();
  EXPECT_EQ(dialog.ChosenList()->count(), 0);
  dialog.OnOK();
  ASSERT_EQ(m_sink.shown.size(), 1u);
  EXPECT_EQ(m_sink.shown[0].text, u"선택된 메뉴가 없습니다.");
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_arrIds, (std::vector<int>{32790, 99999}));

  dialog.AllList()->clearSelection();
  dialog.AllList()->item(20)->setSelected(true);
  dialog.AllList()->item(6)->setSelected(true);
  // Two new rows make a valid choice, and OK accepts it with their ids.
  dialog.OnAdd();
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_arrIds, (std::vector<int>{32794, 40005}));
}

}  // namespace
