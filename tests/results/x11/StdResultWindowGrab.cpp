// Shows the standard result window on a real X server (the test runs it under xvfb-run) as the check
// path does, over findings of every grade in a temporary program folder, grabs it from the screen into
//   <png>
// and fails when the window is not mapped centred on the screen and fitted to it (on a screen too small
// for it, with room for a frame), its rows or reason codes never came, a grid paints nothing, a shown
// text does not fit its control or cell, or Tab does not go round the window's controls. With a second
// argument (the screen's size of the run, 1024x768) the PNG's name ends with it ("<png>" less ".png",
// "-", the size, ".png").
//   tvx-results-StdResultWindowOnX11 <png> [<size>]
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <string>

#include "check/hosts/ResultWindowHost.h"
#include "core/settings/DurCfg.h"
#include "results/standard/ReasonLibraryHost.h"
#include "results/standard/StdPopupBottomGrid.h"
#include "results/standard/StdPopupTopGrid.h"
#include "results/standard/StdResultWindowHost.h"
#include "results/standard/VioDlg2.h"
#include "tests/results/support/ResultCellFit.h"
#include "tests/results/support/ResultWindowFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "tests/ui/support/TabOrder.h"

namespace {

bool g_failed = false;

void Fail(const std::string& what) {
  std::fprintf(stderr, "result window grab: %s\n", what.c_str());
  g_failed = true;
}

// True when the image holds more than one colour inside `area`.
bool Painted(const QImage& shot, const QRect& area) {
  const QRect inside = area.intersected(shot.rect());
  if (inside.isEmpty())
    return false;
  const QRgb first = shot.pixel(inside.topLeft());
  for (int y = inside.top(); y <= inside.bottom(); y += 2)
    for (int x = inside.left(); x <= inside.right(); x += 2)
      if (shot.pixel(x, y) != first)
        return true;
  return false;
}

void GrabAndCheck(results::CVioDlg_2& window, const std::string& path) {
  if (!QTest::qWaitForWindowExposed(&window))
    return Fail("the window was never shown");
  if (!QTest::qWaitFor([&] { return window.Fitted() && !window.TopGrid()->WorkerRunning(); }, 20000))
    return Fail("the window's rows or reason codes never came");
  window.repaint();
  QApplication::processEvents();
  QGuiApplication::sync();

  const QRect screen = window.screen()->availableGeometry();
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  // No window manager frames it here: centred as it is, or with room for a usual frame where the screen
  // is too small for that (PlaceOnScreen).
  const results::ScreenPlace place = results::PlaceOnScreen(results::TemplateRects().client.size(), screen,
                                                            window.windowHandle()->frameMargins(),
                                                            results::ResultWindow::UsualFrame(window));
  if (origin != place.frameTopLeft || window.size() != place.client)
    Fail("mapped at " + std::to_string(origin.x()) + "," + std::to_string(origin.y()) + " " +
         std::to_string(window.width()) + "x" + std::to_string(window.height()) + ", not centred at " +
         std::to_string(place.frameTopLeft.x()) + "," + std::to_string(place.frameTopLeft.y()) + " " +
         std::to_string(place.client.width()) + "x" + std::to_string(place.client.height()));
  if (!screen.contains(QRect(origin, window.size())))
    Fail("the window does not fit the screen");
  if (!(window.windowFlags() & Qt::WindowStaysOnTopHint))
    Fail("the window is not kept on top");

  const QImage shot =
      window.screen()->grabWindow(0, origin.x(), origin.y(), window.width(), window.height()).toImage();
  if (shot.isNull() || !shot.save(QString::fromStdString(path)))
    return Fail("the grab could not be saved: " + path);
  std::printf("saved %s (%dx%d) at %d,%d on a %dx%d screen\n", path.c_str(), shot.width(), shot.height(),
              origin.x(), origin.y(), screen.width(), screen.height());
  if (!Painted(shot, window.TopGrid()->geometry()))
    Fail("the result grid shows nothing");
  if (!Painted(shot, window.DetailGrid()->geometry()))
    Fail("the detail grid shows nothing");

  // Every shown text fits its control or its cell (a cut one reads whole as its tool tip).
  for (const std::string& problem : uitest::ControlsCutOff(window))
    Fail("cut off: " + problem);
  for (QAbstractItemView* grid : {static_cast<QAbstractItemView*>(window.TopGrid()),
                                  static_cast<QAbstractItemView*>(window.DetailGrid())}) {
    for (const std::string& problem : uitest::CellsCutOff(*grid, resultstest::ResultGridFit()))
      Fail("cell cut off: " + problem);
  }
  // Tab goes round the window's controls and comes back.
  const uitest::TabWalk walk = uitest::WalkTab(window, window.TopGrid());
  std::string visited;
  for (const std::string& name : walk.visited)
    visited += name + " ";
  if (!walk.cameBack)
    Fail("Tab never came back: " + visited);
  for (const std::string& missed : walk.missed)
    Fail("Tab never reached " + missed + " (went " + visited + ")");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-results-StdResultWindowOnX11 <png> [<size>]");
    return 1;
  }
  QApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("result window grab"))
    return missing;
  std::string png = argv[1];
  if (argc > 2 && png.size() > 4)
    png = png.substr(0, png.size() - 4) + "-" + argv[2] + ".png";

  // A program folder with the reason codes and one finding of each grade.
  const tvxtest::TempHome home;
  if (!core::g_cfgDur.Initialize()) {
    Fail("no settings");
    return 1;
  }
  resultstest::MakeReasonCodes(core::g_cfgDur->m_strRefDbPathUtf8);
  check::C점검결과모음 findings;
  const char* const grades[] = {"A", "B", "C", "D"};
  const char* const messages[] = {
      "[주의] 노인 주의 의약품",
      "[병용금기] 에리스로마이신과 테르페나딘은 함께 복용하면 심장 박동에 이상이 생길 수 있으므로 ",
      "병용하지 마십시오.", "[사용중지] 처방할 수 없음", "[상병확인] 상병을 확인하십시오"};
  for (int i = 0; i < 4; ++i) {
    resultstest::Finding finding;
    finding.grade = grades[i];
    finding.message = messages[i];
    finding.marker = i == 1 ? "I" : "";
    resultstest::AddFinding(findings, finding);
  }

  resultstest::FakeReasonLibrary library(core::g_cfgDur->m_strLocalDbPathUtf8);
  results::SetReasonLibraryHost(&library);
  resultstest::RecordingOpener opener;
  resultstest::ScriptedPrompt prompt;
  results::CVioDlg_2::Services services;
  services.services = &opener;
  services.prompt = &prompt;
  services.supportTel = u"1588-0000";
  results::StdResultWindowHost host(services);
  check::SetResultWindowHost(&host);

  check::ResultWindowRequest request;
  request.results = &findings;
  request.classCode = 3;
  request.requestKind = "P";
  request.residentNo = u"8001011234567";
  request.licenseNo = u"123456";

  bool grabbed = false;
  QTimer::singleShot(0, [&] {
    results::CVioDlg_2* window = results::g_pCurVioDlg2;
    if (window == nullptr) {
      Fail("no result window is open");
      if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
      return;
    }
    GrabAndCheck(*window, png);
    grabbed = true;
    window->reject();
  });
  const int answer = check::ResultWindows().ShowModal(request);
  check::SetResultWindowHost(nullptr);
  results::SetReasonLibraryHost(nullptr);
  if (!grabbed)
    Fail("the window was not grabbed");
  if (answer == check::ResultWindowHost::kConfirmed)
    Fail("a cancelled window was confirmed");
  return g_failed ? 1 : 0;
}
