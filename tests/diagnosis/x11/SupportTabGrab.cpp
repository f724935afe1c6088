// Shows the main dialog on a real X server (the test runs it under xvfb-run), brings up one tab (the
// support tab unless told otherwise), grabs the screen where the dialog is and keeps the picture. For the
// support tab it also checks that the logo is on the screen where it belongs: centred across the page,
// 90 pixels from its top.
//   tvx-diagnosis-grab <png> [tab]
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "diagnosis/SocketConnector.h"
#include "diagnosis/ui/LinkPages.h"
#include "diagnosis/ui/UiServices.h"
#include "diagnosis/ui/WenlotrixDlg.h"
#include "platform/Registry.h"

namespace {

struct NoOpener : diag::Opener {
  bool Open(const std::string&) override { return false; }
};
struct NoPrompter : diag::Prompter {
  void Show(const std::u16string&) override {}
};

int Fail(const char* what) {
  std::fprintf(stderr, "support tab grab: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return Fail("usage: tvx-diagnosis-grab <png> [tab]");
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    return Fail("needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
  const int tab = argc > 2 ? std::atoi(argv[2]) : 2;

  // An empty installation folder of its own.
  const QTemporaryDir folder;
  if (!folder.isValid())
    return Fail("no temporary folder");
  diag::CDiagSettings settings;
  settings.m_strInstallPath = folder.path().toStdU16String() + u"/";
  NoOpener opener;
  NoPrompter prompter;
  diag::SocketConnector connector;
  const plat::Registry registry(plat::RegistryStore::Volatile);
  diag::DiagServices services{opener, prompter, connector, registry, {}, {}};

  diag::CWenlotrixDlg dialog(services, settings);
  dialog.Tabs()->setCurrentIndex(tab);
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog))
    return Fail("the dialog was never shown");
  dialog.repaint();
  QApplication::processEvents();
  QGuiApplication::sync();

  const QPoint origin = dialog.mapToGlobal(QPoint(0, 0));
  const QImage shot =
      dialog.screen()->grabWindow(0, origin.x(), origin.y(), dialog.width(), dialog.height()).toImage();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1])))
    return Fail("the grab could not be saved");
  std::printf("saved %s (%dx%d)\n", argv[1], shot.width(), shot.height());
  if (tab != 2)
    return 0;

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
  return wrong == 0 ? 0 : Fail("the logo is not where it belongs");
}
