// The diagnosis program's windows on a real X server (the test runs it under xvfb-run):
// - the program's starts without an installation, installed but never started by the user, and with the
//   user's folder while the program does not run: their boxes (not-installed.png, not-started.png,
//   not-running.png), which must speak Korean, title and button, once the start has installed Qt's
//   Korean texts;
// - the PC environment tab (pc-environment.png), its fields filled from the installation;
// - the support tab (support-tab.png), whose logo must be on the screen where it belongs: centred
//   across the page, 90 pixels from its top;
// - the diagnosis page after a run whose check server refuses the connection and whose unsent store's
//   notes are a folder, the two rows clicked (unreachable-remedy.png, unsent-notes-remedy.png): each
//   remedy must name what a Linux desktop has and show whole in its box, the notes row in sight.
// Each grab fails when a shown text does not fit its control.
//   tvx-diagnosis-WenlotrixOnX11 <folder>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <filesystem>
#include <string>

#include "diagnosis/CheckMessages.h"
#include "diagnosis/DiagSettings.h"
#include "diagnosis/SocketConnector.h"
#include "diagnosis/UnsentNotesCheck.h"
#include "diagnosis/ui/DurCheckDlg.h"
#include "diagnosis/ui/LinkPages.h"
#include "diagnosis/ui/UiServices.h"
#include "diagnosis/ui/WenlotrixDlg.h"
#include "diagnosis/ui/WenlotrixRun.h"
#include "platform/registry/Registry.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/support/widgets/KoreanTexts.h"
#include "tests/support/widgets/OnModal.h"
#include "tests/support/widgets/ScreenGrab.h"

namespace {

struct NoOpener : diag::Opener {
  bool Open(const std::string&) override { return false; }
};
struct NoPrompter : diag::Prompter {
  void Show(const std::u16string&) override {}
};

bool g_ok = true;

void Fail(const std::string& what) {
  std::fprintf(stderr, "wenlotrix grab: %s\n", what.c_str());
  g_ok = false;
}

// Grabs the window from the screen into `path` and checks that every control shows its text whole.
QImage Grab(QWidget& window, const std::string& path) {
  std::string unseen;
  const QImage shot = uitest::GrabFromScreen(window, path, unseen);
  if (shot.isNull())
    Fail(unseen);
  for (const std::string& problem : uitest::ControlsCutOff(window))
    Fail(path + ": cut off: " + problem);
  return shot;
}

// The program's starts that say where the installation stands: without one, and installed but never
// started by this user, the box, then the end with 1; with the user's folder but the program not running
// in this session, the box, then the main dialog (closed here), and the end with 0.
void StartBoxes(const std::string& out) {
  const tvxtest::TempHome home;  // an empty registry store
  home.write("folder/tarvenix.ini", "[Server]\r\n");
  const struct {
    const char* grab;
    diag::InstallPlaces places;
    int code;
  } starts[] = {
      {"not-installed.png", {{home.file("none")}, false}, 1},
      {"not-started.png", {{home.file("none")}, true}, 1},
      {"not-running.png", {{home.file("none"), home.file("folder")}, true}, 0},
  };
  for (const auto& start : starts) {
    const std::string name = start.grab;
    NoOpener opener;
    diag::MessageBoxPrompter prompter;
    diag::SocketConnector connector;
    const plat::Registry registry(plat::RegistryStore::Volatile);
    diag::DiagServices services{opener, prompter, connector, registry, {}, {}};
    services.places = start.places;
    bool shown = false;
    uitest::OnModal<QMessageBox>(
        [&](QMessageBox& box) {
          shown = true;
          Grab(box, out + "/" + name);
          for (const std::string& problem :
               uitest::NotKorean(box, {QStringLiteral("Wenlotrix"), QStringLiteral("Tarvenix"),
                                       QStringLiteral("DUR"), QStringLiteral("S/W")}))
            Fail(name + ": not Korean: " + problem);
          box.accept();
          if (start.code == 0)
            uitest::OnModal<QDialog>([](QDialog& dialog) { dialog.accept(); },
                                     [name] { Fail(name + ": the main dialog never opened"); });
        },
        [name] { Fail(name + ": the box never opened"); });
    if (diag::RunWenlotrix(services) != start.code)
      Fail(name + ": the start does not end with " + std::to_string(start.code));
    if (!shown)
      Fail(name + ": no box");
  }
}

void PcEnvironmentTab(const std::string& out, const diag::CDiagSettings& settings,
                      diag::DiagServices& services) {
  diag::CWenlotrixDlg dialog(services, settings);
  dialog.Tabs()->setCurrentIndex(1);
  Grab(dialog, out + "/pc-environment.png");
}

void SupportTab(const std::string& out, const diag::CDiagSettings& settings, diag::DiagServices& services) {
  diag::CWenlotrixDlg dialog(services, settings);
  dialog.Tabs()->setCurrentIndex(2);
  const std::string path = out + "/support-tab.png";
  const QImage shot = Grab(dialog, path);
  if (shot.isNull())
    return;
  // The logo's pixels on the screen, where the page says they are.
  const diag::CEtcDlg* page = dialog.SupportPage();
  const QImage logo = page->Logo().convertToFormat(QImage::Format_RGB32);
  const QPoint at = page->mapTo(&dialog, diag::LogoPosition(page->width(), logo));
  int wrong = 0;
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < logo.width(); ++x) {
      if ((shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (logo.pixel(x, y) & 0xFFFFFF))
        ++wrong;
    }
  }
  std::printf("logo at %d,%d of the page (page %dx%d, logo %dx%d): %d pixels differ\n",
              diag::LogoPosition(page->width(), logo).x(), diag::LogoPosition(page->width(), logo).y(),
              page->width(), page->height(), logo.width(), logo.height(), wrong);
  if (wrong != 0)
    Fail("the logo is not where it belongs");
}

// A row of a finished diagnosis clicked: its remedy in the help box, grabbed into `png`, must be the row's
// text for `code`, name nothing of Windows and show whole in its box.
void RowRemedy(diag::CWenlotrixDlg& dialog, const std::string& png, int row, int code) {
  diag::CDURCheckDlg* page = dialog.DiagnosisPage();
  const diag::ReportList* list = page->List();
  const QRect cell = list->visualRect(list->model()->index(row, 0));
  if (!list->viewport()->rect().contains(cell))
    Fail("row " + std::to_string(row) + " is not in sight in the list");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  const QString shown = page->HelpText()->toPlainText();
  const QString remedy = QString::fromStdU16String(diag::CheckRowMessage(row, code))
                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (shown != remedy)
    Fail("row " + std::to_string(row) + " shows another text than its remedy: " + shown.toStdString());
  for (const char* windows : {"윈도우", "Windows", ".exe", "사용안함", "해제"}) {
    if (shown.contains(QString::fromUtf8(windows)))
      Fail(std::string("the remedy names ") + windows);
  }
  Grab(dialog, png);
  // The whole remedy in its box: no line goes past its right edge and nothing is scrolled out of sight.
  QPlainTextEdit* help = page->HelpText();
  const int lines = static_cast<int>(help->document()->documentLayout()->documentSize().height());
  std::printf("remedy of row %d: %d lines of the box's %d, scroll range %d\n", row, lines,
              help->viewport()->height() / help->fontMetrics().lineSpacing(),
              help->verticalScrollBar()->maximum());
  if (help->horizontalScrollBar()->maximum() > 0)
    Fail("the remedy's lines are wider than its box");
  if (help->verticalScrollBar()->maximum() > 0)
    Fail("the remedy does not show whole in its box");
}

// A run whose check server refuses the connection and whose unsent store's notes are a folder: the rows
// clicked, each remedy in the help box.
void Remedies(const std::string& out, const diag::CDiagSettings& settings, diag::DiagServices& services) {
  diag::CWenlotrixDlg dialog(services, settings);
  dialog.show();
  diag::CDURCheckDlg* page = dialog.DiagnosisPage();
  page->OnBnClickedCheck();
  if (!tvxtest::RunUntil([&] { return page->CheckButton()->isEnabled(); }, 60000)) {
    Fail("the diagnosis never ended");
    return;
  }
  constexpr int kConnectRow = 2;
  RowRemedy(dialog, out + "/unreachable-remedy.png", kConnectRow, diag::kDurUnreachable);
  RowRemedy(dialog, out + "/unsent-notes-remedy.png", diag::kUnsentNotesRow,
            static_cast<int>(diag::NotesProblem::kNotAFile));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2 || QGuiApplication::platformName() != QStringLiteral("xcb")) {
    Fail("usage: tvx-diagnosis-WenlotrixOnX11 <folder>, on the xcb platform (under xvfb-run)");
    return 1;
  }
  const std::string out = argv[1];

  StartBoxes(out);

  // An installation of its own whose check server refuses connections.
  diagtest::TempInstall install;
  const diagtest::LoopbackPort refusing(false);
  install.Write("tarvenix.ini", "[Server]\r\nHost1=127.0.0.1\r\nPort1=" + refusing.number() +
                                    "\r\nHost2=127.0.0.1\r\nPort2=" + refusing.number() + "\r\n");
  const diag::CDiagSettings settings = install.Load();
  NoOpener opener;
  NoPrompter prompter;
  diag::SocketConnector connector;
  diag::DiagServices services{
      opener, prompter, connector, install.registry(), diag::ServiceHosts{u"127.0.0.1", u"127.0.0.1"}, {}};
  PcEnvironmentTab(out, settings, services);
  SupportTab(out, settings, services);
  std::filesystem::create_directory(install.folder() + "/" + diag::kUnsentNotesFile);
  Remedies(out, settings, services);
  return g_ok ? 0 : 1;
}
