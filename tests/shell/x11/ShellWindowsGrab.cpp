// Shows the settings window in its full and its compact layout, the certificate selection window with
// the box that asks for the password and its folder picker, the about box, the two message boxes (one
// of them as "도움말 보기" shows it before the help has come), the sync history with two records (whose
// columns must reach the list's right edge), the
// boxes of a start from the menu that saw no window, and
// the menu window of a desktop without a notification area (an ordinary and a reduced institution)
// laid out in their font's dialog units on a real X server (the test runs it under xvfb-run), with
// Qt's Korean texts installed as the program installs them, grabs each from the screen into
//   <folder>/settings-full.png, <folder>/settings-compact.png, <folder>/cert-select.png,
//   <folder>/cert-password-box.png, <folder>/cert-folder-picker.png, <folder>/about.png,
//   <folder>/common-message.png, <folder>/help-not-yet.png, <folder>/reason-confirm.png,
//   <folder>/sync-history.png,
//   <folder>/second-start-no-display.png,
//   <folder>/second-start-no-answer.png, <folder>/second-start-not-reached.png, <folder>/menu-window.png,
//   <folder>/menu-window-reduced.png
// and fails when a shown control's text does not fit it or a control lies outside its window, when a
// standard box or the folder picker shows a text that is not Korean (Qt's English "OK", "Look in:"),
// when the folder picker is not Qt's own, or when the settings name Windows for the log-in start.
//   tvx-shell-grab <folder>
#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <string>
#include <tuple>

#include "core/logs/LogFile.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertFinder.h"
#include "net/certificates/CertManager.h"
#include "net/certificates/CertPassword.h"
#include "platform/display/QtKorean.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "platform/time/Clock.h"
#include "shell/boxes/AboutDlg.h"
#include "shell/boxes/MSGDlg2.h"
#include "shell/certselect/CertSelectDlg.h"
#include "shell/settings/ConfigControlIds.h"
#include "shell/settings/DurConfigDlg.h"
#include "shell/startup/SecondStart.h"
#include "shell/tools/DbDlg.h"
#include "shell/tray/MenuWindow.h"
#include "shell/tray/TrayCommands.h"
#include "shell/tray/TrayHost.h"
#include "shell/tray/TrayIcon.h"
#include "shell/tray/UserMenuList.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/support/widgets/KoreanTexts.h"
#include "tests/support/widgets/OnModal.h"
#include "tests/support/widgets/ScreenGrab.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/messages/CommonMessage.h"
#include "ui/messages/MessageSink.h"

namespace {

struct QuietFrame : plat::MessageTarget {
  using plat::MessageTarget::Post;
  bool Post(unsigned, plat::WParam, plat::LParam, plat::PostTicket) override { return true; }
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "shell windows grab: %s\n", what.c_str());
  return 1;
}

// Shows the window, grabs its client area from the screen and checks that every control fits.
bool Grab(QWidget& window, const std::string& path) {
  std::string unseen;
  if (uitest::GrabFromScreen(window, path, unseen).isNull()) {
    Fail(unseen);
    return false;
  }
  bool fits = true;
  for (const std::string& problem : uitest::ControlsCutOff(window)) {
    Fail(path + ": cut off: " + problem);
    fits = false;
  }
  return fits;
}

// Grab() of a standard box or dialog, which also speaks Korean: its title, labels and buttons.
bool GrabKorean(QWidget& window, const std::string& path, const QStringList& allowed = {}) {
  bool ok = Grab(window, path);
  for (const std::string& problem : uitest::NotKorean(window, allowed)) {
    Fail(path + ": not Korean: " + problem);
    ok = false;
  }
  return ok;
}

void Write(const std::string& file, const char* section, const char* key, const std::string& value) {
  plat::WriteProfileString(file, section, key, value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return Fail("usage: tvx-shell-grab <folder>");
  QApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("shell windows grab"))
    return missing;
  const std::string out = argv[1];
  if (plat::InstallQtKorean() != plat::QtKorean::Installed)
    return Fail("Qt's Korean translations are missing: " + plat::QtKoreanFile().toStdString() +
                " (scripts/setup installs qt6-translations-l10n)");

  // A program folder with the settings, the user's certificates and a saved automatic login.
  const tvxtest::TempHome home;
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  const std::string npki = home.path() + "/NPKI";
  const std::string usb = home.path() + "/usb/NPKI";
  pki.InstallUser(npki, "old", pki.expiredUser, "x");
  const std::string cert = pki.InstallUser(npki, "user1", pki.user, "grab-pw");
  pki.InstallUser(npki, "user2", pki.secondUser, "grab-pw2", tvxtest::TestPki::KeyScheme::SeedSha1);
  pki.InstallUser(npki, "zfuture", pki.futureUser, "x");
  pki.InstallUser(usb, "user1", pki.user, "grab-pw");
  home.write("Kor.ini", "");
  plat::FakeClock clock;
  net::CCertManager manager(clock);
  if (!manager.DoInitialize(home.path()))
    return Fail("no crypto toolkit");
  const std::vector<net::CertSearchRoot> roots = {{npki, net::CertCandidate::Media::HardDisk},
                                                  {usb, net::CertCandidate::Media::RemovableDisk}};
  manager.SetSearchRoots(roots);

  const std::string ini = home.file("tarvenix.ini");
  const std::string sched = home.file("Sched.ini");
  Write(ini, "Server", "Host1", "sync.dur.example.kr");
  Write(ini, "Server", "Port1", "9203");
  Write(ini, "Server", "Host2", "dur.example.kr");
  Write(ini, "Server", "Port2", "9201");
  Write(ini, "Option", "Cert_Time", "60");
  Write(ini, "Broker", "BRO_Host1", "10.20.30.40");
  Write(ini, "Broker", "BRO_Port1", "9300");
  Write(ini, "Menu", "DurSetting", "1");
  std::string saved;
  if (!net::EncryptCertPassword(*manager.Toolkit(), net::SecretString("grab-pw"), saved,
                                manager.SavedPasswordKeyPath()))
    return Fail("cannot save a password");
  Write(ini, "Option", "UseCertAutoLogin", "1");
  Write(ini, "Option", "ComCertPath", cert);
  Write(ini, "Option", "ComKeyPath", cert.substr(0, cert.rfind('/') + 1) + "signPri.key");
  Write(ini, "Option", "ComKeyPW", saved);
  Write(sched, "SyncDB", "AdminCode", "11112345");

  QuietFrame frame;
  plat::FakeTimerSet timers;
  auto services = [&] {
    return shell::ConfigServices{core::g_cfgDur, &manager, frame, timers, [](const std::u16string& text) {
                                   Fail("message: " + plat::Utf16ToUtf8(text));
                                 }};
  };

  bool ok = true;
  {
    shell::CDurConfigDlg* slot = nullptr;
    shell::CDurConfigDlg::Open(slot, services());
    ok &= Grab(*slot, out + "/settings-full.png");
    // The start at log-in is named as a Linux desktop names it.
    const auto* logIn = slot->findChild<QAbstractButton*>(QString::number(shell::cfgctl::kWindowsStartRun));
    if (logIn == nullptr || !logIn->text().startsWith(QStringLiteral("로그인"))) {
      ok = false;
      Fail("the start at log-in is not named as such: " + (logIn ? logIn->text().toStdString() : "none"));
    }
    delete slot;
  }
  Write(sched, "SyncDB", "AdminCode", "11912345");
  {
    shell::CDurConfigDlg* slot = nullptr;
    shell::CDurConfigDlg::Open(slot, services());
    ok &= Grab(*slot, out + "/settings-compact.png");
    delete slot;
  }
  {
    net::CertSelectorOptions options;
    options.programFolder = home.path() + "/";
    options.korean = true;
    options.browse = [](const std::string&) {
      return std::vector<net::CertCandidate>();
    };
    const std::vector<net::CertCandidate> found =
        net::FindUserCertificates(*manager.Toolkit(), roots, static_cast<int64_t>(std::time(nullptr)));
    shell::CertSelectDlg dialog(found, options, [](size_t, const net::SecretString&) { return false; }, {});
    dialog.SelectCandidate(1);
    ok &= Grab(dialog, out + "/cert-select.png");

    // OK without a password: the box that asks for it, as the window shows it.
    bool asked = false;
    uitest::OnModal<QMessageBox>(
        [&](QMessageBox& box) {
          asked = true;
          ok &= GrabKorean(box, out + "/cert-password-box.png");
          box.accept();
        },
        [] { Fail("the box asking for the password never opened"); });
    dialog.Password()->clear();
    dialog.OkButton()->click();
    ok &= asked;

    // [찾아보기...]: the folder picker, Qt's own so that Qt's Korean texts reach it.
    bool picked = false;
    uitest::OnModal<QFileDialog>(
        [&](QFileDialog& picker) {
          picked = true;
          if (!picker.testOption(QFileDialog::DontUseNativeDialog)) {
            ok = false;
            Fail("the folder picker may be the desktop's own, which speaks the user's locale");
          }
          picker.setDirectory(QString::fromStdString(home.path()));
          ok &= GrabKorean(picker, out + "/cert-folder-picker.png");
          picker.reject();
        },
        [] { Fail("the folder picker never opened"); });
    dialog.BrowseButton()->click();
    ok &= picked;

    // A certificate not valid yet: marked apart from the expired one, and the box that refuses it.
    dialog.SelectCandidate(3);
    ok &= Grab(dialog, out + "/cert-select-not-yet.png");
    bool refused = false;
    uitest::OnModal<QMessageBox>(
        [&](QMessageBox& box) {
          refused = true;
          ok &= GrabKorean(box, out + "/cert-not-yet-box.png");
          box.accept();
        },
        [] { Fail("the box refusing a certificate not valid yet never opened"); });
    dialog.OkButton()->click();
    ok &= refused;
  }
  {
    shell::CAboutDlg about;
    about.OnInitDialog();
    ok &= GrabKorean(about, out + "/about.png", {QStringLiteral("Tarvenix")});
  }
  {
    ui::CCommonMessage message;
    message.m_strMessage = u"인증서 자동로그인에 체크되어 있습니다.\n 인증서 비밀번호를 입력하세요";
    message.OnInitDialog();
    ok &= Grab(message, out + "/common-message.png");
  }
  {
    ui::CCommonMessage message;
    message.m_strMessage = shell::CTrayCommands::kNoHelpYet;
    message.OnInitDialog();
    ok &= Grab(message, out + "/help-not-yet.png");
  }
  {
    shell::CMSGDlg2 confirm;
    confirm.SetMessage(u"입력하신 사유 \"환자 요청\"가 짧습니다.");
    confirm.OnInitDialog();
    ok &= Grab(confirm, out + "/reason-confirm.png");
  }
  // The sync history with two records of today: each column fits its contents, and the last one
  // takes what is left of the list, so that the columns reach its right edge.
  {
    core::CLogFile history;
    history.SetPath(plat::Utf8ToUtf16(home.file("log/History.Sync")));
    const QDate today = QDate::currentDate();
    for (const auto& [result, detail] : {std::pair{"완료/최신버전 업데이트", "HELP:2026050101"},
                                         std::pair{"실패/서버 연결 실패", "DURMASTERDB:2026042801"}}) {
      core::SLogOne record;
      record.SetStart({today.year(), today.month(), today.day(), 9, 0, 0});
      record.SetEnd({today.year(), today.month(), today.day(), 9, 0, 7});
      record.SetLabel("기준DB이력조회화면");
      record.SetResult(result);
      record.SetDetail(detail);
      history.AppendRecord(record);
    }
    shell::CDbDlg dialog(nullptr, history, true);
    dialog.OnInitDialog();
    ok &= GrabKorean(dialog, out + "/sync-history.png");
    ui::CExListCtrl& list = dialog.List();
    for (const std::string& problem : uitest::CellsCutOff(list)) {
      Fail("sync-history.png: cut off: " + problem);
      ok = false;
    }
    int right = 0;
    for (int column = 0; column < list.model()->columnCount(); ++column)
      right += list.columnWidth(column);
    if (list.GetItemCount() != 2 || right != list.viewport()->width()) {
      Fail("the sync history's " + std::to_string(list.GetItemCount()) + " rows' columns end at " +
           std::to_string(right) + " of " + std::to_string(list.viewport()->width()) + " pixels");
      ok = false;
    }
  }
  // The transmission history with a refusal whose text holds a colon: the service's text is shown whole,
  // and each column fits its contents.
  {
    core::CLogFile history;
    history.SetPath(plat::Utf8ToUtf16(home.file("log/History.Resend")));
    const QDate today = QDate::currentDate();
    for (const char* result : {"성공/처리 완료", "실패/처방전 오류: 투약일수(3)가 올바르지 않습니다"}) {
      core::SLogOne record;
      record.SetStart({today.year(), today.month(), today.day(), 9, 0, 0});
      record.SetEnd({today.year(), today.month(), today.day(), 9, 0, 1});
      record.SetLabel("스케줄러");
      record.SetResult(result);
      history.AppendRecord(record);
    }
    shell::CDbDlg dialog(nullptr, history, false);
    dialog.OnInitDialog();
    ok &= GrabKorean(dialog, out + "/transmission-history.png");
    ui::CExListCtrl& list = dialog.List();
    for (const std::string& problem : uitest::CellsCutOff(list)) {
      Fail("transmission-history.png: cut off: " + problem);
      ok = false;
    }
    const QString refused = list.model()->index(0, 7).data().toString();
    if (refused != QStringLiteral("처방전 오류: 투약일수(3)가 올바르지 않습니다")) {
      Fail("the transmission history's refusal reads \"" + refused.toStdString() + "\"");
      ok = false;
    }
  }
  // The boxes of a start from the menu that saw no window: the running program has no display, it does
  // not answer (its process known), or nothing answers at its bus name (no process known).
  {
    using Answer = shell::RunningProgram::Answer;
    for (const auto& [answer, pid, picture] :
         {std::tuple{Answer::NoWindow, 24680u, "/second-start-no-display.png"},
          std::tuple{Answer::NoAnswer, 24680u, "/second-start-no-answer.png"},
          std::tuple{Answer::NotReached, 0u, "/second-start-not-reached.png"}}) {
      shell::RunningProgram running;
      running.answer = answer;
      running.pid = pid;
      bool shown = false;
      uitest::OnModal<QMessageBox>(
          [&, picture = picture](QMessageBox& box) {
            shown = true;
            ok &= GrabKorean(box, out + picture,
                             {QStringLiteral("Tarvenix"), QStringLiteral("DUR"), QStringLiteral("tarvenix"),
                              QStringLiteral("pkill"), QStringLiteral("kill"), QStringLiteral("-KILL"),
                              QStringLiteral("-CONT"), QStringLiteral("-x")});
            box.accept();
          },
          [] { Fail("the box of a second start never opened"); });
      ui::ShowMessageBox(shell::WhyNoWindowText(running), ui::MB_OK | ui::MB_ICONWARNING);
      ok &= shown;
    }
  }
  // The menu window of a desktop without a notification area, for an ordinary institution with
  // [Menu] Developer on (the most commands) and for a reduced one.
  Write(ini, "Menu", "Developer", "1");
  for (const auto& [code, picture] :
       {std::pair{"11112345", "/menu-window.png"}, std::pair{"11912345", "/menu-window-reduced.png"}}) {
    Write(sched, "SyncDB", "AdminCode", code);
    shell::QtTrayHost host;
    shell::CUserMenuList userMenu;
    shell::CTrayIcon tray(host, userMenu);
    shell::CMenuWindow window(tray);
    window.Show();
    ok &= GrabKorean(
        window, out + picture,
        {QStringLiteral("DUR"), QStringLiteral("LOG"), QStringLiteral("DB"), QStringLiteral("Tarvenix")});
  }
  return ok ? 0 : 1;
}
