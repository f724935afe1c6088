// Shows the older result window on a real X server (the test runs it under xvfb-run) over findings of
// a check, with the suggestion pop-up open under the reason edit, grabs it from the screen into
//   <folder>/older-result-window.png
// and fails when the window is not centred on the screen and fitted to it (on a screen too low for it,
// cut from its result list and support line, with room for a frame), when a shown control's or cell's
// text does not fit it (a cell's tool tip may hold it whole), when a control lies outside the window, or
// when Tab does not go round the window's controls. With a second argument (the screen's size of the
// run, 1024x600) the PNG's name ends with "-" and it.
//   tvx-results-OlderWindowOnX11 <folder> [<size>]
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>

#include "core/reasons/ReasonTables.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"
#include "platform/threads/TimerSet.h"
#include "platform/time/Clock.h"
#include "results/older/ReasonEdit.h"
#include "results/older/VioDlg.h"
#include "results/updatecheck/UpdateCheckMachine.h"
#include "results/window/ResultWindowLayout.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "tests/ui/support/TabOrder.h"
#include "ui/controls/ResListCtrl.h"
#include "ui/messages/QtText.h"
#include "ui/popups/AutoCompleteDlg.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "older result window grab: %s\n", what.c_str());
  return 1;
}

std::string Cp(const char* utf8) {
  return plat::Utf8ToCp949(utf8);
}

struct NoWorker : results::UpdateWorker {
  bool Start(plat::CompletionFn) override { return false; }
  void Stop() override {}
  bool IsRunning() const override { return false; }
  int StartCode() const override { return 0; }
};

void AddFinding(check::C점검결과모음& results, const char* grade, const char* type, const char* message,
                const char* drug, const char* otherDrug, const char* marker, const char* code,
                const char* text) {
  auto r = std::make_unique<check::C점검결과>();
  r->check.EXM_RST_GRD = grade;
  r->check.EXM_TY = type;
  r->check.EXM_KND_CD = "07";
  r->check.EXM_RST_TXT = Cp(message);
  r->check.SEFT_INFM = Cp("두 약을 함께 복용하면 심장 박동 이상이 생길 수 있으므로 병용을 피하십시오.");
  r->check.RS_CD = code;
  r->check.RS_TXT = Cp(text);
  r->dosage.MDS_CD = "641900010";
  r->dosage.MDS_NM = Cp(drug);
  r->dosage.CMPT_NM = Cp("에리스로마이신");
  r->dpDosage.MDS_CD = "642100020";
  r->dpDosage.MDS_NM = Cp(otherDrug);
  r->dpDosage.CMPT_NM = Cp("테르페나딘");
  r->dpDosage.FQ1_MDQTY = "1.5";
  r->dpDosage.DD1_MDC_FQ = "3";
  r->dpDosage.TOT_MDC_DD = "7";
  r->counterpart.DP_PRSC_DD = "20241230";
  r->counterpart.DP_PRSC_HMS = "093015";
  r->counterpart.DP_PRSC_ADM_NM = Cp("서울내과의원");
  r->counterpart.DP_PRSC_ADM_TELNO = "02-123-4567";
  r->counterpart.DP_PRSC_DR_NM = Cp("김의사");
  r->counterpart.DP_CPMD_DD = "20241230";
  r->counterpart.DP_CPMD_HMS = "101500";
  r->counterpart.DP_CPMD_ADM_NM = Cp("행복약국");
  r->counterpart.DP_CPMD_ADM_TELNO = "02-765-4321";
  r->counterpart.DP_CPMD_PHMC_NM = Cp("이약사");
  r->m_strLocalInfo3 = marker;
  results.list.AddTail(std::move(r));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return Fail("usage: tvx-results-OlderWindowOnX11 <folder> [<size>]");
  QApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("older result window grab"))
    return missing;
  const std::string out = argv[1];
  const std::string size = argc > 2 ? std::string("-") + argv[2] : std::string();

  const tvxtest::TempHome home;
  if (!core::g_cfgDur.Initialize())
    return Fail("no settings");
  {
    tvxtest::ReferenceDbFixture ref(core::g_cfgDur->m_strRefDbPathUtf8);
    ref.Exec("CREATE TABLE TBDUD201 (GRP_LVL TEXT, CZ_ITEM_CD TEXT, TXT TEXT)");
    ref.Insert("TBDUD201", {{"GRP_LVL", "3"}, {"CZ_ITEM_CD", "D"}, {"TXT", "환자 상태를 확인하고 처방함"}});
    ref.Insert("TBDUD201", {{"GRP_LVL", "3"}, {"CZ_ITEM_CD", "E"}, {"TXT", "다른 기관 처방 확인함"}});
  }
  plat::FakeClock clock;
  core::CreateRecentReasonTable(core::g_cfgDur->m_strLocalDbPathUtf8);
  for (const char16_t* text : {u"환자 상태 확인 후 처방", u"환자 요청으로 처방", u"환자가 복용 중단함"}) {
    clock.Advance(1000);
    core::InsertRecentReason(text, core::g_cfgDur->m_strLocalDbPathUtf8, clock);
  }

  check::C점검결과모음 results;
  AddFinding(results, "B", "M", "[병용금기] 에리스로마이신과 테르페나딘은 함께 쓰지 않습니다.",
             "에리트로정250mg", "테르페정60mg", "I", "", "");
  AddFinding(results, "D", "P", "[중복] 같은 성분의 약이 처방되었습니다.", "타이레놀정500mg", "펜잘정", "",
             "T", "다른 기관 처방 확인함");
  AddFinding(results, "A", "L", "주의 [연령] 65세 이상 고령자 주의", "아스피린장용정", "", "J", "", "");

  plat::FakeTimerSet timers;
  NoWorker worker;
  results::CVioDlg::Services services;
  services.timers = &timers;
  services.updateWorker = &worker;
  services.clock = &clock;
  services.supportTel = u"1577-0000";
  results::CVioDlg window(services);
  window.m_pRequestResults = &results;
  window.m_nPrscClass = 1;
  window.OnInitDialog();
  timers.Advance(50);
  if (!QTest::qWaitForWindowExposed(&window))
    return Fail("the window was never shown");

  bool ok = true;
  // No window manager frames it here: centred as it is, or with room for a usual frame where the screen
  // is too small for that (PlaceOnScreen), and inside the screen.
  const QRect screen = window.screen()->availableGeometry();
  const QPoint expected = results::PlaceOnScreen(window.size(), screen, window.windowHandle()->frameMargins(),
                                                 results::ResultWindow::UsualFrame(window))
                              .frameTopLeft;
  const QPoint at = window.mapToGlobal(QPoint(0, 0));
  if (at != expected) {
    Fail("not centred: at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + ", expected " +
         std::to_string(expected.x()) + "," + std::to_string(expected.y()));
    ok = false;
  }
  if (!screen.contains(QRect(at, window.size()))) {
    Fail("the window (" + std::to_string(window.width()) + "x" + std::to_string(window.height()) +
         ") does not fit the screen");
    ok = false;
  }

  // "환" typed into the reason edit opens the suggestions under it.
  results::CReasonEdit* edit = window.ReasonEdit();
  edit->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("환"));
  QApplication::sendEvent(edit, &press);
  if (!window.Suggestions()->isVisible()) {
    Fail("no suggestions under the reason edit");
    ok = false;
  }
  if (window.Suggestions()->isVisible() && !QTest::qWaitForWindowExposed(window.Suggestions())) {
    Fail("the suggestions were never shown");
    ok = false;
  }
  window.repaint();
  QApplication::processEvents();
  QGuiApplication::sync();
  const std::string path = out + "/older-result-window" + size + ".png";
  const QImage shot =
      window.screen()->grabWindow(0, at.x(), at.y(), window.width(), window.height()).toImage();
  if (shot.isNull() || !shot.save(QString::fromStdString(path)))
    return Fail("the grab could not be saved: " + path);
  std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
  for (const std::string& problem : uitest::ControlsCutOff(window)) {
    Fail("cut off: " + problem);
    ok = false;
  }
  // The list's cells: a text cut at its cell's end reads whole as the cell's tool tip.
  uitest::CellFit fit;
  fit.toolTip = [&window](const QModelIndex& index) {
    return ui::ToQString(window.List()->ToolTipText(index.row(), index.column()));
  };
  for (const std::string& problem : uitest::CellsCutOff(*window.List(), fit)) {
    Fail("cell cut off: " + problem);
    ok = false;
  }
  // Tab goes round the window's controls and comes back.
  window.Suggestions()->ResetAndHide();
  const uitest::TabWalk walk = uitest::WalkTab(window, window.List());
  std::string visited;
  for (const std::string& name : walk.visited)
    visited += name + " ";
  if (!walk.cameBack) {
    Fail("Tab never came back: " + visited);
    ok = false;
  }
  for (const std::string& missed : walk.missed) {
    Fail("Tab never reached " + missed + " (went " + visited + ")");
    ok = false;
  }
  return ok ? 0 : 1;
}
