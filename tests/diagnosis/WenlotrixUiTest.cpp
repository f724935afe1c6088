// The pages offscreen: a diagnosis run, the row texts, the error list, every button that opens something,
// the swallowed keys, and closing during a connect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "diagnosis/CheckMessages.h"
#include "diagnosis/DiagSettings.h"
#include "diagnosis/PcEnvironment.h"
#include "diagnosis/ServiceContacts.h"
#include "diagnosis/SocketConnector.h"
#include "diagnosis/TrustAnchorCheck.h"
#include "diagnosis/UnsentNotesCheck.h"
#include "diagnosis/ui/AboutDlg.h"
#include "diagnosis/ui/DurCheckDlg.h"
#include "diagnosis/ui/ErrorListDlg.h"
#include "diagnosis/ui/LinkPages.h"
#include "diagnosis/ui/Logos.h"
#include "diagnosis/ui/PcConfDlg.h"
#include "diagnosis/ui/WenlotrixDlg.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/widgets/KoreanTexts.h"

using namespace diag;
using diagtest::TempInstall;

namespace {

// The widgets' application object for the whole run, gone again before the process exits (Qt's own
// objects must not outlive it into the exit handlers).
class WidgetsApp : public ::testing::Environment {
 public:
  // QApplication keeps references to argc and argv, so both live in members that outlast m_app.
  void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
  void TearDown() override { m_app.reset(); }

 private:
  int m_argc = 1;
  // m_name is a writable array holding the program name; m_argv points into it and ends with a
  // null entry, as argv does.
  char m_name[16] = "wenlotrix-test";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QApplication> m_app;
};
// gtest takes ownership of the environment and runs SetUp before the first test; the pointer
// exists only so the registration runs during static initialization.
[[maybe_unused]] const ::testing::Environment* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new WidgetsApp);

struct RecordingOpener : Opener {
  // Each target is recorded and success is always reported, so nothing is started and tests
  // compare the recorded list.
  bool Open(const std::string& target) override {
    opened.push_back(target);
    return true;
  }
  std::vector<std::string> opened;
};

struct RecordingPrompter : Prompter {
  // Each prompt text is collected instead of shown, so tests can assert which messages appeared
  // and how often.
  void Show(const std::u16string& text) override { shown.push_back(text); }
  std::vector<std::u16string> shown;
};

using Port = diagtest::LoopbackPort;

struct Harness {
  // services holds references to opener, prompter and the install's registry, and a pointer to
  // clock. Those members are declared before services, so they exist first. dialog is declared
  // last, so it is destroyed before everything it uses.
  explicit Harness(Connector& connector)
      : services{.opener = opener,
                 .prompter = prompter,
                 .connector = connector,
                 .registry = install.registry(),
                 .hosts = ServiceHosts{u"127.0.0.1", u"127.0.0.1"},
                 .system = {},
                 .clock = &clock} {}
  // The dialog is made on first use and loads the installation settings then, so files written
  // before the first call shape those settings.
  CWenlotrixDlg& Dialog() {
    if (!dialog) {
      dialog = std::make_unique<CWenlotrixDlg>(services, install.Load());
      dialog->show();
    }
    return *dialog;
  }
  // Runs the diagnosis with a click and waits for its end (the title back to "Wenlotrix").
  bool CheckThreadProc() {
    CWenlotrixDlg& dlg = Dialog();
    QEventLoop loop;
    bool ended = false;
    // The handler is connected before the click because a run may finish inside the click itself;
    // ended is then already true and the loop is skipped.
    auto c = QObject::connect(&dlg, &QWidget::windowTitleChanged, [&](const QString& title) {
      if (title == QStringLiteral("Wenlotrix")) {
        ended = true;
        loop.quit();
      }
    });
    QTimer guard;  // only against a hang; the run ends on its own long before
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The timer is 60000 ms; on timeout the loop quits with ended false, so the caller's ASSERT
    // fails rather than hanging.
    guard.start(60000);
    QTest::mouseClick(dlg.DiagnosisPage()->CheckButton(), Qt::LeftButton);
    if (!ended)
      loop.exec();
    // Disconnecting keeps later title changes from reaching loop and ended once they are out of
    // scope.
    QObject::disconnect(c);
    return ended;
  }
  std::vector<std::u16string> Verdicts() {
    std::vector<std::u16string> out;
    for (int row = 0; row < kCheckRows; ++row)
      out.push_back(Dialog().DiagnosisPage()->List()->Text(row, 1));
    return out;
  }
  std::u16string ClickRow(int row) {
    ReportList* list = Dialog().DiagnosisPage()->List();
    // A click on the centre of the row's first cell selects the row and fills the help pane.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
    return Dialog().DiagnosisPage()->HelpText()->toPlainText().toStdU16String();
  }

  TempInstall install;
  RecordingOpener opener;
  RecordingPrompter prompter;
  plat::FakeClock clock{plat::SystemClock().Now()};
  DiagServices services;
  std::unique_ptr<CWenlotrixDlg> dialog;
};

// This builds the expected pane text: CheckRowMessage with the CR of each CR LF removed, matching
// the pane's plain text.
std::u16string Shown(int code, int row = 0) {
  std::u16string text = CheckRowMessage(row, code);
  for (size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;)
    text.erase(at, 1);
  return text;
}

TEST(WenlotrixUi, TabsInOrderWithTheDiagnosisPageFirst) {
  SocketConnector connector;
  Harness h(connector);
  CWenlotrixDlg& dlg = h.Dialog();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Wenlotrix"));
  const QStringList labels = {QStringLiteral("진단"), QStringLiteral("PC환경정보"),
                              QStringLiteral("기술지원요청"), QStringLiteral("의약품안전성정보검색")};
  ASSERT_EQ(dlg.Tabs()->count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(dlg.Tabs()->tabText(i), labels[i]);
  EXPECT_EQ(dlg.Tabs()->currentWidget(), dlg.DiagnosisPage());
  EXPECT_TRUE(dlg.DiagnosisPage()->isVisible());
  dlg.Tabs()->setCurrentIndex(2);
  EXPECT_TRUE(dlg.SupportPage()->isVisible());
  EXPECT_FALSE(dlg.DiagnosisPage()->isVisible());
  // At page width 577 the operator logo sits at (129, 90), and the support page's logo shares row
  // 90.
  EXPECT_EQ(LogoPosition(577, OperatorLogo()), QPoint(129, 90));
  EXPECT_EQ(LogoPosition(dlg.SupportPage()->width(), dlg.SupportPage()->Logo()).y(), 90);

  CAboutDlg about(&dlg);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Wenlotrix 정보"));
  bool versionShown = false;
  for (const QLabel* label : about.findChildren<QLabel*>())
    versionShown |= label->text() == QStringLiteral("Wenlotrix, 버전 1.0");
  EXPECT_TRUE(versionShown);
}

// The two logos' captions speak Korean (the service's abbreviation "DUR" aside) and fit the boxes the
// logos draw them in.
TEST(WenlotrixUi, TheLogosCaptionsAreKoreanAndFitTheirBoxes) {
  for (const LogoCaption& caption : {OperatorCaption(), VuskCaption()}) {
    SCOPED_TRACE(caption.text.toStdString());
    EXPECT_TRUE(uitest::SpeaksKorean(caption.text, {QStringLiteral("DUR")}));
    QFont font;
    font.setPixelSize(caption.pixelSize);
    const QFontMetrics metrics(font);
    // The caption is measured in a default font at its own pixel size, and both its width and its
    // line height must fit the box.
    EXPECT_LE(metrics.horizontalAdvance(caption.text), caption.box.width());
    EXPECT_LE(metrics.height(), caption.box.height());
  }
}

TEST(WenlotrixUi, ARunFillsItsRowsAndClicksExplainThem) {
  SocketConnector connector;
  Harness h(connector);
  Port refused(false), open(true);
  h.install.Write("tarvenix.ini", "[Server]\r\nHost1=127.0.0.1\r\nPort1=" + open.number() +
                                      "\r\nHost2=127.0.0.1\r\nPort2=" + refused.number() + "\r\n");
  h.install.Write("log/log_20240101.txt", TempInstall::LogLine(2, "[ERR] 접속 실패", 12001));
  int errorLists = 0;
  // The error list is replaced by a counter, which shows when a row click would open it.
  h.Dialog().DiagnosisPage()->SetErrorListRunner([&] { ++errorLists; });

  // Before any run a click shows nothing.
  EXPECT_EQ(h.ClickRow(0), u"");
  EXPECT_EQ(h.ClickRow(4), u"");
  EXPECT_EQ(errorLists, 0);

  ASSERT_TRUE(h.CheckThreadProc());
  // There is one verdict per row. Row 4 gets a third kind of verdict for the error in the log, and
  // row 5 fails because no trust anchors are installed yet.
  EXPECT_EQ(h.Verdicts(),
            (std::vector<std::u16string>{u"실패", u"실패", u"실패", u"정상", u"확인필요", u"실패", u"정상"}));
  // After the run the check button is enabled again.
  EXPECT_TRUE(h.Dialog().DiagnosisPage()->CheckButton()->isEnabled());
  EXPECT_EQ(h.ClickRow(0), Shown(kDurPortWrong));
  EXPECT_EQ(h.ClickRow(1), Shown(kSyncPortWrong));
  EXPECT_EQ(h.ClickRow(2), Shown(kDurUnreachable));
  EXPECT_EQ(h.ClickRow(3), Shown(kCheckOk));
  EXPECT_EQ(errorLists, 0);
  EXPECT_EQ(h.ClickRow(4), Shown(kRecentErrors));
  EXPECT_EQ(errorLists, 1);  // only row 4, only with code 9
  const int missing = TrustAnchorCode({{kServiceCaAnchor, AnchorProblem::kMissing},
                                       {kServerCertAnchor, AnchorProblem::kMissing},
                                       {kPublisherAnchor, AnchorProblem::kMissing}});
  EXPECT_EQ(h.ClickRow(5), Shown(missing, kTrustAnchorRow)) << "the trust anchors are a finding of their own";
  EXPECT_EQ(errorLists, 1);
  // No prompt appears in the first run.
  EXPECT_TRUE(h.prompter.shown.empty());

  // The logs emptied, the broker turned on and a folder where the unsent store's notes go: a second run
  // overwrites every row.
  std::filesystem::remove(h.install.folder() + "/log/log_20240101.txt");
  // A folder under the unsent store's name makes the notes row report kNotAFile.
  std::filesystem::create_directory(h.install.folder() + "/tarvenix-withdrawn.db");
  h.install.Write("tarvenix.ini",
                  "[Broker]\r\nBroker=1\r\nBRO_Host1=10.0.0.300\r\nBRO_Port1=" + open.number() + "\r\n");
  // With the anchors installed, row 5 passes in the second run.
  diagtest::InstallTrustAnchors(h.install);
  ASSERT_TRUE(h.CheckThreadProc());
  EXPECT_EQ(h.Verdicts(),
            (std::vector<std::u16string>{u"정상", u"정상", u"실패", u"실패", u"정상", u"정상", u"실패"}));
  // The invalid-host message is prompted twice within one run.
  EXPECT_EQ(h.prompter.shown, (std::vector<std::u16string>{kInvalidHostMessage, kInvalidHostMessage}));
  EXPECT_EQ(h.ClickRow(2), Shown(kDurBrokerUnreachable));
  EXPECT_EQ(h.ClickRow(3), Shown(kSyncBrokerUnreachable));
  EXPECT_EQ(h.ClickRow(4), Shown(kCheckOk));
  EXPECT_EQ(h.ClickRow(kUnsentNotesRow), Shown(static_cast<int>(NotesProblem::kNotAFile), kUnsentNotesRow));
  // A row 4 click with kCheckOk does not open the error list, so the counter stays at one.
  EXPECT_EQ(errorLists, 1);
}

// The trust row reads the anchors as certificates at the page's clock: a click lists every finding
// with its own remedy.
TEST(WenlotrixUi, TheTrustRowExplainsEachFindingOfTheAnchors) {
  SocketConnector connector;
  Harness h(connector);
  h.install.Write("tarvenix.ini", "[Broker]\r\nBroker=1\r\nBRO_Host1=127.0.0.1\r\nBRO_Port1=1\r\n");
  diagtest::InstallTrustAnchors(h.install);
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  // The server certificate is swapped for one from another CA and the publisher file for plain
  // text; the service CA stays correct.
  h.install.Write("ViViru.der", pki.foreignService.certDer);
  h.install.Write("Publisher.der", "certificate");
  ASSERT_TRUE(h.CheckThreadProc());
  EXPECT_EQ(h.Verdicts()[kTrustAnchorRow], u"실패");
  const std::u16string shown = h.ClickRow(kTrustAnchorRow);
  EXPECT_EQ(shown, Shown(TrustAnchorCode({{kServerCertAnchor, AnchorProblem::kNotFromServiceCa},
                                          {kPublisherAnchor, AnchorProblem::kNotCertificate}}),
                         kTrustAnchorRow));
  EXPECT_NE(
      shown.find(u"서버 인증서(ViViru.der)가 DUR 서비스 인증기관 인증서(ServiceCA.der)로 확인되지 않습니다."),
      std::u16string::npos);
  EXPECT_NE(shown.find(u"신뢰 인증서 파일(Publisher.der)이 올바른 인증서가 아닙니다."), std::u16string::npos);

  // The installation mended, a run a year and more later finds each anchor expired.
  diagtest::InstallTrustAnchors(h.install);
  ASSERT_TRUE(h.CheckThreadProc());
  EXPECT_EQ(h.Verdicts()[kTrustAnchorRow], u"정상");
  EXPECT_EQ(h.ClickRow(kTrustAnchorRow), Shown(kCheckOk));
  // 400 days is 400 × 86,400,000 = 34,560,000,000 ms, beyond a 32-bit int, hence the unsigned long
  // long literal; the PKI's year of validity is then past.
  h.clock.Advance(400ull * 24 * 3600 * 1000);
  ASSERT_TRUE(h.CheckThreadProc());
  EXPECT_EQ(h.ClickRow(kTrustAnchorRow), Shown(TrustAnchorCode({{kServiceCaAnchor, AnchorProblem::kExpired},
                                                                {kServerCertAnchor, AnchorProblem::kExpired},
                                                                {kPublisherAnchor, AnchorProblem::kExpired}}),
                                               kTrustAnchorRow));
}

TEST(WenlotrixUi, ARunWithoutTheInstallationEndsTheProgram) {
  SocketConnector connector;
  Harness h(connector);
  CWenlotrixDlg& dlg = h.Dialog();
  // The registry entry is removed after the dialog has loaded, so only the run notices the
  // installation is gone.
  h.install.Unregister();
  QTest::mouseClick(dlg.DiagnosisPage()->CheckButton(), Qt::LeftButton);
  EXPECT_EQ(h.prompter.shown, (std::vector<std::u16string>{kNotInstalledMessage}));
  // The dialog ends with kNotInstalled as its result, hides itself and leaves no diagnosis
  // running.
  EXPECT_EQ(dlg.result(), CWenlotrixDlg::kNotInstalled);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.DiagnosisPage()->IsDiagnosisRunning());
}

TEST(WenlotrixUi, ClosingDuringAConnectEndsTheRunWithinTheBound) {
  // HoldingConnector blocks inside its connect and signals entered, so the test knows a row is
  // waiting.
  diagtest::HoldingConnector connector;
  Harness h(connector);
  h.install.Write("tarvenix.ini", "[Server]\r\nPort2=9201\r\n");
  CWenlotrixDlg& dlg = h.Dialog();
  QTest::mouseClick(dlg.DiagnosisPage()->CheckButton(), Qt::LeftButton);
  // During a run the check button is disabled and the title shows the in-progress text.
  EXPECT_FALSE(dlg.DiagnosisPage()->CheckButton()->isEnabled());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Wenlotrix......점검중입니다......"));
  // This waits at most the worker's join bound for a connect to begin, so the close lands
  // mid-connect.
  ASSERT_EQ(connector.entered.Wait(plat::WorkerThread::kJoinBoundMs), plat::WaitResult::Signaled);
  dlg.done(QDialog::Accepted);  // "닫기" while row 2 waits in its connect
  // Right after done the diagnosis no longer counts as running.
  EXPECT_FALSE(dlg.DiagnosisPage()->IsDiagnosisRunning());
  // Anything the worker queued before stopping is delivered now, so rows that would arrive late
  // are checked as absent.
  QApplication::processEvents();
  // Rows 0 and 1 may have arrived before the close; nothing after it does.
  const std::vector<std::u16string> rows = h.Verdicts();
  EXPECT_EQ(rows[2], u"");
  EXPECT_EQ(rows[3], u"");
  EXPECT_EQ(rows[4], u"");
}

TEST(WenlotrixUi, ButtonsOpenExactlyTheirTargets) {
  SocketConnector connector;
  Harness h(connector);
  // A one-byte file is enough for the cert button to open it and for the page to show an
  // eight-digit date.
  const std::string cert = h.install.Write("ViViru.der", "0");
  const std::string log =
      h.install.Write("log/log_20240101.txt", TempInstall::LogLine(2, "[ERR] 실패", 12001) +
                                                  TempInstall::LogLine(2, "[ERR] 코드 없음", 0));
  // This log's name has seven digits; the list shows its first eight characters as the date.
  h.install.Write("log/log_2024010.txt", TempInstall::LogLine(2, "[ERR] 짧은 날짜", 12001));
  const std::string topic = h.install.Write("help/Errorcode_12001.htm", "<html/>");
  CWenlotrixDlg& dlg = h.Dialog();

  QTest::mouseClick(dlg.SupportPage()->GoButton(), Qt::LeftButton);
  QTest::mouseClick(dlg.DrugInfoPage()->GoButton(), Qt::LeftButton);
  QTest::mouseClick(dlg.EnvironmentPage()->FolderButton(), Qt::LeftButton);
  QTest::mouseClick(dlg.EnvironmentPage()->CertButton(), Qt::LeftButton);
  // The daily file is the newest name; "log_2024010.txt" sorts before it and its date is no date.
  ReportList* logs = dlg.EnvironmentPage()->LogList();
  // Each log line is one row: two from the daily file and one from the short-named file.
  ASSERT_EQ(logs->rowCount(), 3);
  EXPECT_EQ(logs->Text(0, 0), u"20240101");
  EXPECT_EQ(logs->Text(2, 0), u"2024010.");
  dlg.EnvironmentPage()->OnNMDblclkLogList(2);  // no eight-digit date: nothing
  dlg.EnvironmentPage()->OnNMDblclkLogList(-1);
  // Double-clicking row 1, a line of the daily file, opens that file.
  QTest::mouseDClick(logs->viewport(), Qt::LeftButton, {},
                     logs->visualRect(logs->model()->index(1, 1)).center());
  // The opener gets each target once, in click order; the rejected double-clicks add nothing.
  const std::vector<std::string> expected = {REMOTE_SUPPORT_URL, VUSK_SITE_URL, h.install.folder() + "/",
                                             cert, log};
  EXPECT_EQ(h.opener.opened, expected);
  EXPECT_EQ(dlg.EnvironmentPage()->Field(kCertDate)->text().size(), 8);
  EXPECT_EQ(dlg.EnvironmentPage()->Field(kInstallFolder)->text().toStdString(), h.install.folder() + "/");

  h.opener.opened.clear();
  // A standalone error list is built over the install folder with its trailing slash, sharing the
  // recording opener.
  CErrorListDlg list(h.opener, h.install.folder() + "/", &dlg);
  ASSERT_EQ(list.List()->rowCount(), 3);
  EXPECT_EQ(list.List()->Text(0, 1), u"[ERR] 실패:Src(12001)");
  QTest::mouseClick(list.HelpButton(), Qt::LeftButton);  // no row clicked yet
  EXPECT_TRUE(h.opener.opened.empty());
  QTest::mouseClick(list.List()->viewport(), Qt::LeftButton, {},
                    list.List()->visualRect(list.List()->model()->index(1, 1)).center());
  EXPECT_EQ(list.SelectedRow(), 1);
  QTest::mouseClick(list.HelpButton(), Qt::LeftButton);  // "(0)": no topic
  EXPECT_TRUE(h.opener.opened.empty());
  QTest::mouseClick(list.List()->viewport(), Qt::LeftButton, {},
                    list.List()->visualRect(list.List()->model()->index(0, 1)).center());
  // Row 0 has code 12001, whose help topic exists, so the help button opens it.
  QTest::mouseClick(list.HelpButton(), Qt::LeftButton);
  QTest::mouseDClick(list.List()->viewport(), Qt::LeftButton, {},
                     list.List()->visualRect(list.List()->model()->index(2, 1)).center());
  // The short-named log's line also carries 12001, so its double-click opens the same topic.
  EXPECT_EQ(h.opener.opened, (std::vector<std::string>{topic, topic}));
  QTest::mouseClick(list.List()->viewport(), Qt::LeftButton, {},
                    QPoint(5, list.List()->viewport()->height() - 3));
  EXPECT_EQ(list.SelectedRow(), -1);  // a click below the rows
}

TEST(WenlotrixUi, EnterAndEscapeLeaveThePagesAndTheErrorListOpen) {
  SocketConnector connector;
  Harness h(connector);
  CWenlotrixDlg& dlg = h.Dialog();
  // Each of the four tabs is brought forward in turn and receives every key.
  for (int tab = 0; tab < 4; ++tab) {
    dlg.Tabs()->setCurrentIndex(tab);
    QWidget* page = dlg.Tabs()->currentWidget();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(page, key);
      // Neither Return, Enter nor Escape closes the dialog or hides the page.
      EXPECT_TRUE(dlg.isVisible()) << tab << " " << key;
      EXPECT_TRUE(page->isVisible()) << tab << " " << key;
    }
  }
  // The keys open nothing.
  EXPECT_TRUE(h.opener.opened.empty());
  CErrorListDlg list(h.opener, h.install.folder() + "/", &dlg);
  list.show();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
    QTest::keyClick(list.List(), key);
  EXPECT_TRUE(list.isVisible());
  QTest::keyClick(dlg.DiagnosisPage()->CheckButton(), Qt::Key_Return);  // a focused button ignores Enter too
  // The button stays enabled, so no run began from the key.
  EXPECT_TRUE(dlg.DiagnosisPage()->CheckButton()->isEnabled());
}

TEST(WenlotrixUi, TheEnvironmentPageShowsTheVersionOfTheInstalledProgram) {
  // An installation as the build's program makes it: the program file in its folder, started once.
  tvxtest::TempHome home;
  // The program runs in the temporary home; Failure gives the reason when Start fails.
  tvxtest::RunningTarvenix program(home);
  program.InstallProgram();
  ASSERT_TRUE(program.Start()) << program.Failure();

  // wenlotrix finds it the way it does at every start: by the registry value the program wrote.
  const plat::Registry registry(plat::RegistryStore::Volatile);
  const std::optional<CDiagSettings> settings = LoadDiagSettings(registry);
  ASSERT_TRUE(settings);
  // The folder comes back with a trailing slash.
  EXPECT_EQ(settings->InstallFolder(), home.path() + "/");
  RecordingOpener opener;
  RecordingPrompter prompter;
  SocketConnector connector;
  // No hosts or system sources are given; the dialog is built straight from the loaded settings.
  DiagServices services{opener, prompter, connector, registry, {}, {}};
  CWenlotrixDlg dialog(services, *settings);
  // TVX_PROGRAM_FILE_VERSION comes from the build and must match the version note read from the
  // installed program file.
  EXPECT_EQ(dialog.EnvironmentPage()->Field(kProgramVersion)->text(),
            QStringLiteral(TVX_PROGRAM_FILE_VERSION));
  // A result of 0 from Terminate means the program ended cleanly.
  EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
