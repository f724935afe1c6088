// The standard result window end to end, offscreen, as the check path shows it: a request goes to the
// installed result-window host, the window runs modally over temporary databases, and a script acts in
// it as the user would (clicks, keys, picks in the grids' drop lists, typing in their editors) before it
// ends. Timers run on virtual time; the reason-code worker is a real thread.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "check/hosts/ResultWindowHost.h"
#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonInfo.h"
#include "core/reasons/ReasonTables.h"
#include "core/reasons/RecentReasonBook.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "platform/threads/TimerSet.h"
#include "platform/time/Clock.h"
#include "results/rules/ReasonSessionText.h"
#include "results/standard/DrugItems.h"
#include "results/standard/GridPictures.h"
#include "results/standard/StdPopupBottomGrid.h"
#include "results/standard/StdPopupTopGrid.h"
#include "results/standard/StdResultWindowHost.h"
#include "results/standard/VioDlg2.h"
#include "results/window/GridRoles.h"
#include "tests/results/support/ResultGridTyping.h"
#include "tests/results/support/ResultWindowFixture.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/HeldStore.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/TabOrder.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/messages/QtText.h"

using namespace results;
using resultstest::Cp;
using resultstest::Finding;
// The guard only keeps a broken case from hanging.
static bool RunUntil(const std::function<bool()>& done) {
  return tvxtest::RunUntil(done, 20000);
}
using resultstest::At;
using resultstest::ClickCell;
using resultstest::DropClosedEditors;
using resultstest::DropList;
using resultstest::TextEditor;
using resultstest::Wd;
using ui::FromQString;

namespace {

// The request carries these numbers, and the stored previous reason is keyed by them, so the
// window can find that reason for this patient.
constexpr char16_t kPatient[] = u"8001011234567";
constexpr char16_t kLicence[] = u"123456";
// A reason made only of Hangul syllables and blanks. It fits in CP949 and is not questioned by the
// window, so it can be typed without a prompt.
constexpr char16_t kGoodText[] = u"환자 상태 확인 후 처방";

// What a test compares of each caller finding before and after the window: its address, to detect
// that an object was replaced, and the four fields the window may change.
struct Snapshot {
  const check::C점검결과* pointer;
  std::string code, text, grade, resultNo;
};

// The walk keeps list order, so snapshots taken before and after the window compare element by
// element.
std::vector<Snapshot> Take(const check::C점검결과모음& results) {
  std::vector<Snapshot> taken;
  for (auto pos = results.list.GetHeadPosition(); pos;) {
    const check::C점검결과* r = results.list.GetNext(pos);
    taken.push_back({r, r->check.RS_CD, r->check.RS_TXT, r->check.EXM_RST_GRD, r->RESULT_NO});
  }
  return taken;
}

// Equality requires the same object as well as the same values. A list rebuilt from copies
// therefore compares unequal even when every field matches.
bool operator==(const Snapshot& a, const Snapshot& b) {
  return a.pointer == b.pointer && a.code == b.code && a.text == b.text && a.grade == b.grade &&
         a.resultNo == b.resultNo;
}

class StdResultWindow : public ::testing::Test, public tvxtest::WithWidgetApp {
 protected:
  void SetUp() override {
    // The configuration must be initialised before its database paths are read just below.
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    core::g_durLogger.SetSink(m_log);
    m_localDb = core::g_cfgDur->m_strLocalDbPathUtf8;
    resultstest::MakeReasonCodes(core::g_cfgDur->m_strRefDbPathUtf8);
    m_libraryHost = std::make_unique<resultstest::FakeReasonLibrary>(m_localDb);
    SetReasonLibraryHost(m_libraryHost.get());
    // The window reaches timers, clock, prompts and the page opener only through m_services. Tests
    // can therefore drive each of them through these fakes, and change a field such as ledOnOff
    // before calling Show.
    m_services.timers = &m_timers;
    m_services.gridTimers = &m_gridTimers;
    m_services.services = &m_opener;
    m_services.prompt = &m_prompt;
    m_services.clock = &m_clock;
    m_services.ledOnOff = 1;
    m_services.supportTel = u"1234-5678";
    // The window reads and writes the findings through m_caller. Tests fill it before Show and
    // inspect it after Show returns.
    m_request.results = &m_caller;
    m_request.classCode = 3;
    m_request.requestKind = "P";
    m_request.residentNo = kPatient;
    m_request.licenseNo = kLicence;
  }
  void TearDown() override {
    // Clears every global hook set by SetUp and Show, so a later test never reaches a host or sink
    // of this destroyed fixture.
    SetReasonLibraryHost(nullptr);
    check::SetResultWindowHost(nullptr);
    core::g_durLogger.SetSink(nullptr);
  }

  // Shows the window as the check path does; `script` runs once the window is open, its rows loaded
  // and their reason codes built. A window the script leaves open is cancelled afterwards.
  int Show(const std::function<void(CVioDlg_2&)>& script) {
    // The host lives only for this call. It is unregistered right after ShowModal returns, and
    // again in TearDown in case an assertion left early.
    StdResultWindowHost host(m_services);
    check::SetResultWindowHost(&host);
    bool scripted = false;
    m_leftOpen = false;
    // Posted with zero delay, so it runs inside ShowModal's event loop once the window exists; the
    // script finds the window through g_pCurVioDlg2.
    QTimer::singleShot(0, [&] {
      CVioDlg_2* window = g_pCurVioDlg2;
      if (window == nullptr) {
        ADD_FAILURE() << "no window is open";
        // Closing whatever modal widget is up lets ShowModal return, so a missing window fails the
        // test instead of hanging it.
        if (QWidget* modal = QApplication::activeModalWidget())
          modal->close();
        return;
      }
      Open(*window);
      script(*window);
      scripted = true;
      // A window the script did not end is still current. Rejecting it ends the modal loop, and
      // m_leftOpen lets a test assert whether its own script closed the window.
      if (g_pCurVioDlg2 == window) {
        m_leftOpen = true;
        window->reject();
      }
    });
    const int answer = check::ResultWindows().ShowModal(m_request);
    check::SetResultWindowHost(nullptr);
    EXPECT_TRUE(scripted);
    // Once the window is closed the global pointer must be cleared, or the next Show would hand
    // its script a dead window.
    EXPECT_EQ(g_pCurVioDlg2, nullptr);
    return answer;
  }

  // The first tick of the window: its rows, the worker's reason codes.
  void Open(CVioDlg_2& window) {
    // Advancing the virtual timers by 100 runs the window's first tick, which fits the window and
    // loads its rows. The reason-code worker is a real thread, so its end is awaited by polling
    // rather than by timers.
    m_timers.Advance(100);
    ASSERT_TRUE(window.Fitted());
    ASSERT_TRUE(RunUntil([&] { return !window.TopGrid()->WorkerRunning(); }));
  }

  // The grid helpers, failing the test where the grid does not offer what they look for.
  void TypeReason(CVioDlg_2& window, int row, const std::u16string& text) {
    ASSERT_TRUE(resultstest::TypeReason(window, row, text)) << "the text cell opened no editor";
  }
  void PickCode(CVioDlg_2& window, int row, const QString& line) {
    ASSERT_TRUE(resultstest::PickCode(window, row, line)) << line.toStdString();
  }

  // Reads the window's own copy of the finding behind a row. The caller's list is only replaced on
  // confirmation, so it would not show an edit yet.
  std::u16string Code(CVioDlg_2& window, int row) {
    return Wd(window.Session()->FindResult(row)->check.RS_CD);
  }
  std::u16string Text(CVioDlg_2& window, int row) {
    return Wd(window.Session()->FindResult(row)->check.RS_TXT);
  }

  // Opens a new connection for each count, so the count sees what the window has committed to the
  // local database.
  int Count(const std::string& sql) {
    core::CppSQLite3DB db;
    db.open(m_localDb);
    return db.execScalar(sql.c_str());
  }

  // Declared first, so the temporary home is built before any other member and destroyed after all
  // of them.
  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::RecordingMessageSink m_messages;
  // For the fixture's lifetime the window's message boxes go to m_messages, where they are
  // recorded and not shown.
  tvxtest::ScopedMessageSink m_scopedMessages{m_messages};
  resultstest::ScriptedPrompt m_prompt;
  std::string m_localDb;
  std::unique_ptr<resultstest::FakeReasonLibrary> m_libraryHost;
  resultstest::RecordingOpener m_opener;
  // The window and its grids have separate timer sets, so a test can advance the grids' blinking
  // without running the window's own timers, and the other way round.
  plat::FakeTimerSet m_timers;
  plat::FakeTimerSet m_gridTimers;
  plat::FakeClock m_clock;
  CVioDlg_2::Services m_services;
  check::C점검결과모음 m_caller;
  check::ResultWindowRequest m_request;
  bool m_leftOpen = false;
};

TEST_F(StdResultWindow, ConfirmingReplacesTheFindingsWithCopiesExcludesAndForgetsPreviousReasons) {
  // The first two findings share kind, drugs and message, so the previous reason applied to row 0
  // also fills row 1. The grade-A finding needs no reason.
  Finding first;
  first.marker = "I";
  resultstest::AddFinding(m_caller, first);
  resultstest::AddFinding(m_caller, Finding{});  // the same kind, drugs and message
  Finding info;
  info.grade = "A";
  info.drugA = "111111111";
  resultstest::AddFinding(m_caller, info);
  // The stored reason matches this patient, licence and drug pair, which makes the previous-reason
  // box enabled once the window opens.
  ASSERT_EQ(core::InsertRstReason(kPatient, kLicence, u"641900010", u"641900010C", u"642100020",
                                  u"642100020C", u"07", u"T", u"지난번 사유", u"S", m_localDb),
            0);
  const std::vector<Snapshot> before = Take(m_caller);

  const int answer = Show([&](CVioDlg_2& window) {
    // The exclusion check box of row 0, and the reason stored earlier for the patient.
    ClickCell(window.TopGrid(), 0, TopGridModel::kExclusionColumn);
    EXPECT_EQ(window.Session()->Entries()[0].state, 1);
    auto* previous = qobject_cast<QCheckBox*>(window.Control(CVioDlg_2::kPreviousId));
    ASSERT_TRUE(previous->isEnabled());
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_TRUE(previous->isChecked());
    EXPECT_EQ(Code(window, 0), u"T");
    EXPECT_EQ(Text(window, 0), u"지난번 사유");
    QTest::mouseClick(window.Control(CVioDlg_2::kOkId), Qt::LeftButton);
  });

  // Confirming replaces the caller's findings with new copies, which is why every result number
  // comes back empty.
  EXPECT_EQ(answer, check::ResultWindowHost::kConfirmed);
  EXPECT_FALSE(m_leftOpen);
  const std::vector<Snapshot> after = Take(m_caller);
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i].resultNo, "") << "new copies, which carry no result number";
  EXPECT_EQ(after[0].code, "T");
  EXPECT_EQ(Wd(after[0].text), u"지난번 사유");
  EXPECT_EQ(Wd(after[1].text), u"지난번 사유") << "the same drug pair took the previous reason";
  EXPECT_EQ(after[2].grade, "A");
  // The excluded row stores its drug as the single exclusion record. The stored previous reason,
  // once used, is gone from DUR_RSTREASON.
  EXPECT_EQ(Count("select count(*) from DUR_EXP_MDS where MDS_CD = '641900010'"), 1);
  EXPECT_EQ(Count("select count(*) from DUR_EXP_MDS"), 1);
  EXPECT_EQ(Count("select count(*) from DUR_RSTREASON"), 0);
}

TEST_F(StdResultWindow, EndingWithoutConfirmingLeavesTheFindingsAsTheyWere) {
  // Cancel, Escape and closing the frame are each tried in turn on a fresh window over the same
  // caller list.
  const std::function<void(CVioDlg_2&)> ends[] = {
      [](CVioDlg_2& window) { QTest::mouseClick(window.Control(CVioDlg_2::kCancelId), Qt::LeftButton); },
      [](CVioDlg_2& window) { QTest::keyClick(&window, Qt::Key_Escape); },
      [](CVioDlg_2& window) { window.close(); },
  };
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.message = "[중복] 같은 효능";
  resultstest::AddFinding(m_caller, other);
  // Taken once: each of the three ends must leave the list exactly as it was before any window
  // opened.
  const std::vector<Snapshot> before = Take(m_caller);
  int way = 0;
  for (const auto& end : ends) {
    SCOPED_TRACE(way++);
    const int answer = Show([&](CVioDlg_2& window) {
      TypeReason(window, 0, kGoodText);
      EXPECT_EQ(Text(window, 0), kGoodText) << "typed into the window's copy";
      PickCode(window, 1, QStringLiteral("D :사유 D"));
      EXPECT_EQ(Code(window, 1), u"D");
      end(window);
    });
    EXPECT_NE(answer, check::ResultWindowHost::kConfirmed);
    EXPECT_FALSE(m_leftOpen);
    // Pointer equality in Snapshot also proves that the objects were not replaced, not just that
    // their fields look alike.
    EXPECT_TRUE(Take(m_caller) == before);
  }
  // The typed text was remembered as a recent reason all the same.
  EXPECT_EQ(Count("select count(*) from DUR_AC"), 1);
}

// Another process holds tarvenix.db whole while the user types a reason into a cell: the cell answers
// within the call's wait (the hold is still on when it is done), the reason stays in its finding, the
// user is told once, and the reason is stored at the next chance once the store is free.
TEST_F(StdResultWindow, AHeldStoreNeverHoldsTheReasonCell) {
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.message = "[중복] 같은 효능";
  resultstest::AddFinding(m_caller, other);
  // Holds for the rest of the test, so every store call made under the hold below gives up after
  // this shorter wait.
  const tvxtest::ShortCallWait wait;
  Show([&](CVioDlg_2& window) {
    {
      // The hold is released when this block ends, so the reason typed after the block finds the
      // store free.
      tvxtest::HeldStore held(m_localDb, tvxtest::HeldStore::kWhole, tvxtest::HeldStore::kBound);
      ASSERT_TRUE(held.Started()) << held.Failure();
      TypeReason(window, 0, kGoodText);
      EXPECT_FALSE(held.ReleasedByBound()) << "the reason cell waited for the store";
      EXPECT_EQ(Text(window, 0), kGoodText) << "the typed reason stays in its finding";
      // Exactly one notice has been recorded at this point, the one for the unanswered store.
      EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{core::kRecentReasonsUnansweredNotice});
    }
    // This second reason gives the store its next chance. The kept reason is written along with
    // it, which makes two rows in DUR_AC after the window.
    TypeReason(window, 1, u"보호자 요청");
  });
  EXPECT_EQ(Count("select count(*) from DUR_AC"), 2) << "the kept reason was stored at the next chance";
  EXPECT_EQ(m_messages.Texts().size(), 1u) << "told once";
}

// Blanks typed into a reason cell are no reason: button 1 asks for one where a grade-"B" finding has
// only blanks, and a grade-"D" finding left with them goes back as "A" without code or text. A text
// with other characters goes back as typed, its blanks with it.
TEST_F(StdResultWindow, BlanksTypedAsAReasonAreNoReason) {
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.grade = "D";
  other.message = "[중복] 같은 효능";
  resultstest::AddFinding(m_caller, other);
  const std::u16string typed = u" 환자 요청  ";
  const int answer = Show([&](CVioDlg_2& window) {
    // Three blanks in the grade-B row: OK must refuse, keep the window open and record the
    // missing-reason message.
    TypeReason(window, 0, u"   ");
    QTest::mouseClick(window.Control(CVioDlg_2::kOkId), Qt::LeftButton);
    ASSERT_EQ(g_pCurVioDlg2, &window) << "blanks were taken for a reason";
    EXPECT_EQ(m_messages.Texts().back(), u"사유 입력이 안된 점검항목이 있습니다.");
    TypeReason(window, 0, typed);
    // Full-width ideographic spaces count as blanks too, so the grade-D row goes back as A with no
    // code and no text.
    TypeReason(window, 1, u"\u3000 \u3000");
    QTest::mouseClick(window.Control(CVioDlg_2::kOkId), Qt::LeftButton);
  });
  EXPECT_EQ(answer, check::ResultWindowHost::kConfirmed);
  const std::vector<Snapshot> after = Take(m_caller);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].grade, "B");
  // The leading and trailing blanks of a text that has other characters survive confirmation
  // unchanged.
  EXPECT_EQ(Wd(after[0].text), typed);
  EXPECT_EQ(after[1].grade, "A");
  EXPECT_EQ(after[1].code, "");
  EXPECT_EQ(after[1].text, "");
}

TEST_F(StdResultWindow, ButtonOneFollowsTheCallersFlags) {
  struct Case {
    const char* what;
    bool test, infectious, empty;
    bool visible;
    const char16_t* text;
    int answer;
  } cases[] = {
      {"a check without reasons: Enter cancels", true, false, false, false, u"완료(전송)", 2},
      {"an infectious-disease check", false, true, false, true, u"확인", 1},
      {"no findings: confirmed at once", false, false, true, true, u"완료(전송)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds the caller list from one grade-A finding, or from none, before showing
    // the window.
    m_caller.list.RemoveAll();
    if (!c.empty) {
      Finding info;
      info.grade = "A";
      resultstest::AddFinding(m_caller, info);
    }
    m_request.test = c.test;
    m_request.infectiousDisease = c.infectious;
    const int answer = Show([&](CVioDlg_2& window) {
      auto* ok = qobject_cast<QPushButton*>(window.Control(CVioDlg_2::kOkId));
      EXPECT_EQ(ok->isVisible(), c.visible);
      EXPECT_EQ(ok->text(), QString::fromUtf16(c.text));
      QTest::keyClick(&window, Qt::Key_Return);
    });
    EXPECT_FALSE(m_leftOpen);
    // Any answer other than kConfirmed is folded into 2, so each case is compared against 1 or 2.
    EXPECT_EQ(answer == check::ResultWindowHost::kConfirmed ? 1 : 2, c.answer);
    EXPECT_EQ(m_caller.list.GetCount(), c.empty ? 0 : 1);
  }
}

TEST_F(StdResultWindow, AForbiddenFindingDisablesConfirmation) {
  // The grade-C finding is at row 1, with an ordinary finding at row 0.
  resultstest::AddFinding(m_caller, Finding{});
  Finding forbidden;
  forbidden.grade = "C";
  resultstest::AddFinding(m_caller, forbidden);
  const int answer = Show([&](CVioDlg_2& window) {
    QWidget* ok = window.Control(CVioDlg_2::kOkId);
    EXPECT_FALSE(ok->isEnabled()) << "disabled while the rows are built";
    // OK is disabled, so Enter cannot end the window. The window stays open, and Show cancels it
    // after the script, which m_leftOpen then shows.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(g_pCurVioDlg2, &window);
    window.TopGrid()->MoveToRow(1);
    EXPECT_EQ(m_messages.Texts().back(), u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음");
    window.TopGrid()->MoveToRow(0);
    EXPECT_FALSE(ok->isEnabled());
  });
  EXPECT_TRUE(m_leftOpen);
  EXPECT_NE(answer, check::ResultWindowHost::kConfirmed);
}

// The refusal box of a forbidden finding waits for the user as every box does: its loop runs the
// window's timers and posted work meanwhile. It comes once for each row change the user makes to such a
// row (the opening makes row 0 current), over the details of the row it refuses, never again from inside
// itself, and the window stays usable after it: such a check can only be cancelled.
TEST_F(StdResultWindow, AForbiddenRowsBoxComesOncePerRowChangeAndTheCheckCanBeCancelled) {
  // Rows 0 and 2 are forbidden, at grade C; row 1 is ordinary. Only the forbidden rows bring a
  // box.
  resultstest::AddFinding(m_caller, Finding{.grade = "C", .message = "[사용중지] 첫째"});
  resultstest::AddFinding(m_caller, Finding{.message = "[병용금기] 둘째", .drugA = "641900030"});
  resultstest::AddFinding(m_caller, Finding{.grade = "C", .message = "[회수] 셋째", .marker = "K"});
  int depth = 0;
  std::vector<const check::C점검결과*> detailed;  // what the detail grid showed as each box came
  // Each recorded box notes the finding the detail grid shows, then runs both timer sets and
  // posted events as a real box's loop would. The depth counter stops a box raised during that
  // from recursing.
  m_messages.onShow = [&](const tvxtest::RecordingMessageSink::Shown&) {
    // A box opened from inside another is only counted.
    if (depth > 0)
      return;
    detailed.push_back(g_pCurVioDlg2 ? g_pCurVioDlg2->DetailGrid()->ShownResult() : nullptr);
    ++depth;
    m_timers.Advance(1000);
    m_gridTimers.Advance(1000);
    QCoreApplication::processEvents();
    --depth;
  };
  constexpr char16_t kStopped[] = u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음";
  constexpr char16_t kRecalled[] = u"회수·폐기 의약품으로 처방ㆍ조제할 수 없음";
  struct Move {
    int row;              // the row the user clicks
    const char16_t* box;  // the box it brings, or null
  };
  // A box comes only on moving onto a forbidden row, not on clicking the current row again. So 1
  // brings none, 0 brings the stopped box, 0 again none, 2 the recalled box, 2 again none, and 1
  // none.
  const Move moves[] = {{1, nullptr},   {0, kStopped}, {0, nullptr},
                        {2, kRecalled}, {2, nullptr},  {1, nullptr}};
  const int answer = Show([&](CVioDlg_2& window) {
    ASSERT_EQ(m_messages.Texts(), std::vector<std::u16string>{kStopped}) << "the opening makes row 0 current";
    EXPECT_EQ(detailed, std::vector<const check::C점검결과*>{window.Session()->FindResult(0)});
    for (const Move& move : moves) {
      SCOPED_TRACE(move.row);
      // Expectations start from what has been recorded so far, so each move is checked only for
      // what it adds.
      std::vector<std::u16string> expected = m_messages.Texts();
      std::vector<const check::C점검결과*> expectedDetails = detailed;
      if (move.box != nullptr) {
        expected.push_back(move.box);
        expectedDetails.push_back(window.Session()->FindResult(move.row));
      }
      ClickCell(window.TopGrid(), move.row, TopGridModel::kDrugColumn);
      EXPECT_EQ(m_messages.Texts(), expected);
      EXPECT_EQ(detailed, expectedDetails) << "the box came over another row's details";
      EXPECT_EQ(g_pCurVioDlg2, &window);
      EXPECT_FALSE(window.Control(CVioDlg_2::kOkId)->isEnabled());
    }
    // Cancel still works while OK stays disabled, which is the only way out of such a check.
    QTest::mouseClick(qobject_cast<QPushButton*>(window.Control(CVioDlg_2::kCancelId)), Qt::LeftButton);
    EXPECT_EQ(g_pCurVioDlg2, nullptr);
  });
  EXPECT_FALSE(m_leftOpen);
  EXPECT_NE(answer, check::ResultWindowHost::kConfirmed);
}

TEST_F(StdResultWindow, PickingACodeThenTheTextEntryAgain) {
  // Eleven different "B" messages offer the batch reason, which a listed code then disables.
  static const char* kMessages[] = {"[a] 1", "[b] 2", "[c] 3", "[d] 4",  "[e] 5", "[f] 6",
                                    "[g] 7", "[h] 8", "[i] 9", "[j] 10", "[k] 11"};
  for (const char* message : kMessages) {
    Finding f;
    f.kind = "08";
    f.message = message;
    resultstest::AddFinding(m_caller, f);
  }
  Show([&](CVioDlg_2& window) {
    auto* batch = qobject_cast<QCheckBox*>(window.Control(CVioDlg_2::kBatchId));
    EXPECT_TRUE(batch->isEnabled());
    // Every row starts with code T, the text entry, before any code is picked.
    EXPECT_EQ(Code(window, 0), u"T");
    PickCode(window, 0, QStringLiteral("B :사유 B"));
    EXPECT_EQ(Code(window, 0), u"B");
    EXPECT_EQ(Text(window, 0), u"사유 B");
    // Column 7 of the top grid displays the row's reason text, so it must follow the picked code's
    // text.
    EXPECT_EQ(window.TopGrid()->GetCellText(0, 7), u"사유 B");
    EXPECT_FALSE(batch->isEnabled());
    // Picking the text entry again sets the code back to T and clears the text, both in the
    // finding and in the grid cell.
    PickCode(window, 0, QStringLiteral("Text입력"));
    EXPECT_EQ(Code(window, 0), u"T");
    EXPECT_EQ(Text(window, 0), u"");
    EXPECT_EQ(window.TopGrid()->GetCellText(0, 7), u"");
    // Row 1 has another message, so row 0's pick never reached it.
    EXPECT_EQ(window.TopGrid()->GetCellText(1, 7), u"") << "another message";
  });
}

TEST_F(StdResultWindow, ALongTypedReasonIsCutAndFillsOnlyBlankLikeRows) {
  resultstest::AddFinding(m_caller, Finding{});
  Finding typed;
  typed.code = u"T";
  typed.text = u"이미 입력한 사유";
  resultstest::AddFinding(m_caller, typed);
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.message = "[중복] 같은 효능";
  resultstest::AddFinding(m_caller, other);
  std::u16string text;
  // The sample is repeated up to exactly 250 UTF-16 units, which is well past 200 bytes once
  // written as CP949.
  while (text.size() < 250)
    text += std::u16string(kGoodText) + u" ";
  text.resize(250);
  // 200 CP949 bytes: Hangul syllables take two, blanks one.
  const std::u16string kept = CutReasonText(text);
  // The kept text is shorter than 200 characters because each syllable takes two bytes. It may end
  // at 199 bytes when the next character is a two-byte syllable that would not fit whole.
  ASSERT_LT(kept.size(), 200u);
  ASSERT_GE(Cp(kept).size(), 199u);
  ASSERT_LE(Cp(kept).size(), 200u);
  Show([&](CVioDlg_2& window) {
    TypeReason(window, 0, text);
    // Row 2 is like row 0 and had no reason, so it takes the cut text as well. Row 1 already had a
    // typed reason and keeps it. Row 3 has another message and stays empty.
    EXPECT_EQ(Text(window, 0), kept);
    EXPECT_EQ(window.TopGrid()->GetCellText(0, 7), kept);
    EXPECT_EQ(Text(window, 1), u"이미 입력한 사유");
    EXPECT_EQ(Text(window, 2), kept);
    EXPECT_EQ(window.TopGrid()->GetCellText(2, 7), kept);
    EXPECT_EQ(Text(window, 3), u"");
    EXPECT_EQ(window.DetailGrid()->GetReasonText(), kept);
  });
}

TEST_F(StdResultWindow, GradePicturesBlinkUnderLedOnOff) {
  Finding forbidden;
  forbidden.grade = "C";
  resultstest::AddFinding(m_caller, Finding{});
  resultstest::AddFinding(m_caller, forbidden);
  // With ledOnOff at 1, the blink timer runs, each kBlinkMs swaps both grade pictures to their
  // dark forms and back, and closing stops the timer. With 0 the timer is never set and the
  // pictures stay plain.
  for (const int led : {1, 0}) {
    SCOPED_TRACE(led);
    m_services.ledOnOff = led;
    Show([&](CVioDlg_2& window) {
      TopGridModel& model = window.TopGrid()->Model();
      ASSERT_EQ(m_gridTimers.IsSet(CStdPopupTopGrid::kBlinkTimerId), led == 1);
      EXPECT_EQ(model.Picture(1), kPictureGradeC);
      m_gridTimers.Advance(CStdPopupTopGrid::kBlinkMs);
      EXPECT_EQ(model.Picture(0), led == 1 ? kPictureGradeBDark : kPictureGradeB);
      EXPECT_EQ(model.Picture(1), led == 1 ? kPictureGradeCDark : kPictureGradeC);
      m_gridTimers.Advance(CStdPopupTopGrid::kBlinkMs);
      EXPECT_EQ(model.Picture(1), kPictureGradeC);
      window.reject();
    });
    EXPECT_FALSE(m_gridTimers.IsSet(CStdPopupTopGrid::kBlinkTimerId)) << "stopped with the window";
  }
}

TEST_F(StdResultWindow, TheMenuOpensTheDrugPageOnlyOverADrug) {
  resultstest::AddFinding(m_caller, Finding{});
  Show([&](CVioDlg_2& window) {
    // The arguments are row then column. Column 2 is not a drug, so only an information notice
    // comes and no page opens.
    window.TopGrid()->OnMenuCommand(CStdPopupTopGrid::kMenuDrugInfo, 0, 2);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, u"해당 약품명 위에서 메뉴를 선택해주세요.");
    EXPECT_EQ(m_messages.shown[0].flags & ui::MB_ICONMASK, ui::MB_ICONINFORMATION);
    EXPECT_TRUE(m_libraryHost->drugPages.empty());
    window.TopGrid()->OnMenuCommand(CStdPopupTopGrid::kMenuDrugInfo, 0, 4);
    window.TopGrid()->OnMenuCommand(CStdPopupTopGrid::kMenuDrugInfo, 0, 5);
    // Columns 4 and 5 of row 0 open its two drugs' pages in order. Row 3 does not exist, so that
    // call opens nothing.
    window.TopGrid()->OnMenuCommand(CStdPopupTopGrid::kMenuDrugInfo, 3, 4);  // no such row
    EXPECT_EQ(m_libraryHost->drugPages, (std::vector<std::u16string>{u"641900010", u"642100020"}));
  });
}

TEST_F(StdResultWindow, TheServiceButtonOpensOneDrugSearchThatClosesWithTheWindow) {
  resultstest::AddFinding(m_caller, Finding{});
  Show([&](CVioDlg_2& window) {
    CStdPopupBottomGrid* detail = window.DetailGrid();
    EXPECT_EQ(detail->ShownService(), u"DUR 약품조회");
    // Two clicks make two search requests and two opener records, but they leave a single pop-up.
    ClickCell(detail, CStdPopupBottomGrid::kTextRow, CStdPopupBottomGrid::kServiceColumn);
    ClickCell(detail, CStdPopupBottomGrid::kTextRow, CStdPopupBottomGrid::kServiceColumn);
    EXPECT_EQ(m_opener.opened, (std::vector<std::u16string>{u"drug search", u"drug search"}));
    ASSERT_NE(m_libraryHost->popup, nullptr);
    EXPECT_EQ(m_libraryHost->searchRequests, 2);
    EXPECT_TRUE(window.findChildren<QDialog*>().contains(m_libraryHost->popup.data())) << "the window's own";
    EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint) << "out of the topmost band";
    // Another service from the list.
    detail->PickService(u"DUR공지사항");
    detail->RunService();
    EXPECT_EQ(m_opener.opened.back(), u"MP00000171");
  });
  // The pop-up is destroyed with its parent window, so the guarded pointer reads null afterwards.
  EXPECT_EQ(m_libraryHost->popup, nullptr) << "the pop-up went with the window";
}

TEST_F(StdResultWindow, OpeningTrimsTheReasonStores) {
  ASSERT_EQ(core::CreateRecentReasonTable(m_localDb), 0);
  ASSERT_EQ(core::CreateRstReasonTable(m_localDb), 0);
  {
    core::CppSQLite3DB db;
    db.open(m_localDb);
    // All rows go in one transaction: 600 recent reasons and 120 previous reasons, the latter
    // under 14-digit zero-padded keys.
    db.execDML("BEGIN");
    for (int i = 0; i < 600; ++i)
      db.execDML("INSERT INTO DUR_AC VALUES(?, ?)",
                 {plat::FormatC("사유 %03d", i), plat::FormatC("2026-03-05 %03d", i)});
    for (int i = 0; i < 120; ++i)
      db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO) VALUES('p', ?)",
                 {plat::FormatC("%014d", i)});
    db.execDML("COMMIT");
  }
  resultstest::AddFinding(m_caller, Finding{});
  Show([&](CVioDlg_2&) {
    // By the time the script runs, opening has trimmed the recent reasons to 500 and the previous
    // reasons to 70.
    EXPECT_EQ(Count("select count(*) from DUR_AC"), 500);
    EXPECT_EQ(Count("select count(*) from DUR_RSTREASON"), 70);
  });
}

TEST_F(StdResultWindow, AReasonRegisteredInTheLibraryIsOfferedWhenItCloses) {
  resultstest::AddFinding(m_caller, Finding{});
  // The fake library registers this reason when it runs. Before the run, no list offers it.
  m_libraryHost->toRegister = u"새로 등록한 사유";
  Show([&](CVioDlg_2& window) {
    TopGridModel& model = window.TopGrid()->Model();
    EXPECT_FALSE(model.DropItems(0, 7).contains(QStringLiteral("새로 등록한 사유")));
    QTest::mouseClick(window.Control(CVioDlg_2::kReasonManageId), Qt::LeftButton);
    EXPECT_EQ(m_libraryHost->runs, 1);
    // After the run returns, both the top grid's list for column 7 and the detail grid's text cell
    // list offer the new reason.
    EXPECT_TRUE(model.DropItems(0, 7).contains(QStringLiteral("새로 등록한 사유")));
    const DetailGridModel::Cell& detailText =
        window.DetailGrid()->Model().At(CStdPopupBottomGrid::kTextRow, CStdPopupBottomGrid::kValueColumn);
    EXPECT_TRUE(detailText.items.contains(QStringLiteral("새로 등록한 사유")));
    // Picked in the grid, it becomes the row's reason.
    window.TopGrid()->setCurrentIndex(At(window.TopGrid(), 0, 7));
    QComboBox* list = DropList(window.TopGrid());
    ASSERT_NE(list, nullptr);
    const int item = list->findText(QStringLiteral("새로 등록한 사유"));
    ASSERT_GE(item, 0);
    // Emitting activated is what a pick in the open list does, so the row takes the chosen reason
    // as its text.
    emit list->activated(item);
    EXPECT_EQ(Text(window, 0), u"새로 등록한 사유");
  });
}

TEST_F(StdResultWindow, TheWindowIsFittedToTheScreenAndItsButtonsFollowResizes) {
  resultstest::AddFinding(m_caller, Finding{});
  Show([&](CVioDlg_2& window) {
    // The screen is narrower than the template: the window takes what it leaves with room for a frame
    // (the usual one before the real one is known), and the frame lies inside the screen.
    const QRect screen = window.screen()->availableGeometry();
    const QMargins usual = ResultWindow::UsualFrame(window);
    ASSERT_LT(screen.width(), TemplateRects().client.width());
    EXPECT_GE(window.width(), screen.width() - usual.left() - usual.right());
    EXPECT_LT(window.width(), screen.width());
    EXPECT_EQ(window.height(), TemplateRects().client.height());
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    const QSize fitted = window.size();
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    // After a resize the four buttons keep their offset from the window's bottom-right corner as
    // in the template. The two check boxes and the status line keep only their distance from the
    // bottom edge.
    window.resize(800, 600);
    const ResultWindowRects opening = TemplateRects();
    const auto fromCorner = [](const QRect& r, QSize client) {
      return QPoint(client.width() - r.left(), client.height() - r.top());
    };
    for (const auto& [id, rect] : {std::pair{CVioDlg_2::kOkId, opening.okButton},
                                   {CVioDlg_2::kCancelId, opening.cancelButton},
                                   {CVioDlg_2::kUpdateId, opening.updateButton},
                                   {CVioDlg_2::kReasonManageId, opening.reasonButton}}) {
      EXPECT_EQ(fromCorner(window.Control(id)->geometry(), QSize(800, 600)),
                fromCorner(rect, opening.client.size()))
          << id;
    }
    for (const auto& [id, rect] : {std::pair{CVioDlg_2::kBatchId, opening.batchBox},
                                   {CVioDlg_2::kPreviousId, opening.previousBox},
                                   {CVioDlg_2::kStatusId, opening.status}}) {
      EXPECT_EQ(600 - window.Control(id)->y(), 727 - rect.top()) << id;
    }
    // The minimum is 800 by 600, except in a direction where the fitted size is smaller, so
    // fitting never leaves the window under its own minimum.
    EXPECT_EQ(window.minimumSize(), QSize(800, 600).boundedTo(fitted));
    EXPECT_EQ(window.maximumSize(), QSize(2400, 1200));
    EXPECT_EQ(window.SupportText(), u"고객지원센터 : 1234-5678");
  });
}

// The support line at the foot of both result windows names the help desk with its number; without a
// number ([Option] SupportTel empty, as shipped) no label stands there alone.
TEST_F(StdResultWindow, TheSupportLineIsLeftOutWithoutANumber) {
  const struct {
    const char16_t* tel;  // the window's own; empty: [Option] SupportTel, empty here
    const char16_t* line;
  } cases[] = {{u"1234-5678", u"고객지원센터 : 1234-5678"}, {u"", u""}, {u"  ", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.tel));
    m_services.supportTel = c.tel;
    // Only the support text is read, so a window built directly is enough and nothing is shown.
    const CVioDlg_2 window(m_services);
    EXPECT_EQ(window.SupportText(), c.line);
  }
}

TEST_F(StdResultWindow, ATypedTextIsJudgedBeforeLikeRowsTakeItAmongManyFindings) {
  // 150 findings of one kind and message; every third one is grade "D", the rest "B".
  for (int i = 0; i < 150; ++i) {
    Finding f;
    f.grade = i % 3 == 2 ? "D" : "B";
    resultstest::AddFinding(m_caller, f);
  }
  // The prompt is scripted to answer kEdit once, meaning the user corrects the text and none of
  // the like rows may keep it.
  m_prompt.answers = {check::ReasonPrompt::kEdit};
  const int answer = Show([&](CVioDlg_2& window) {
    // A text of consonant letters alone brings one question for all 150 like rows. After the
    // answer it is left in none of them, nor in any cell.
    TypeReason(window, 0, u"ㄱㄴ");
    ASSERT_EQ(m_prompt.asked.size(), 1u);
    for (int i = 0; i < 150; ++i) {
      ASSERT_EQ(Text(window, i), u"") << i;
      ASSERT_EQ(Code(window, i), u"T") << i;
      ASSERT_EQ(window.TopGrid()->GetCellText(i, 7), u"") << i;
    }
    // The clear and the pause after it run on the window's virtual timers. A good text typed after
    // both is taken by the like rows.
    m_timers.Advance(CVioDlg_2::kClearReasonMs);
    m_timers.Advance(CVioDlg_2::kClearPauseMs);
    TypeReason(window, 0, kGoodText);
    EXPECT_EQ(Text(window, 1), kGoodText);
    QTest::mouseClick(window.Control(CVioDlg_2::kOkId), Qt::LeftButton);
  });
  EXPECT_EQ(answer, check::ResultWindowHost::kConfirmed);
  EXPECT_EQ(m_prompt.asked.size(), 1u) << "a good text is not asked about";
  const std::vector<Snapshot> sent = Take(m_caller);
  ASSERT_EQ(sent.size(), 150u);
  for (size_t i = 0; i < sent.size(); ++i) {
    const bool d = i % 3 == 2;
    // The "D" findings are not like the "B" ones and were left alone: they go back as "A".
    EXPECT_EQ(sent[i].grade, d ? "A" : "B") << i;
    EXPECT_EQ(sent[i].code, d ? "" : "T") << i;
    EXPECT_EQ(Wd(sent[i].text), d ? u"" : kGoodText) << i;
  }
}

TEST_F(StdResultWindow, TheClearAfterCorrectingLeavesTheRowTheUserMovedTo) {
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.message = "[중복] 같은 효능";
  other.code = u"T";
  other.text = u"이미 입력한 사유";
  resultstest::AddFinding(m_caller, other);
  m_prompt.answers = {check::ReasonPrompt::kEdit};
  Show([&](CVioDlg_2& window) {
    // The prompt answer schedules a clear for row 0, where the text was typed.
    TypeReason(window, 0, u"ㄱㄴ");
    ASSERT_EQ(m_prompt.asked.size(), 1u);
    // Before the clear comes, the user is on the next row.
    window.TopGrid()->MoveToRow(1);
    ASSERT_EQ(window.Session()->CurrentRow(), 1);
    m_timers.Advance(CVioDlg_2::kClearReasonMs);
    m_timers.Advance(CVioDlg_2::kClearPauseMs);
    // The clear must leave row 1 and its detail grid with their earlier reason, although row 1 was
    // current when the clear came.
    EXPECT_EQ(Text(window, 1), u"이미 입력한 사유");
    EXPECT_EQ(window.TopGrid()->GetCellText(1, 7), u"이미 입력한 사유");
    EXPECT_EQ(window.DetailGrid()->GetReasonText(), u"이미 입력한 사유");
    EXPECT_EQ(Text(window, 0), u"");
    EXPECT_EQ(window.TopGrid()->GetCellText(0, 7), u"");
  });
}

TEST_F(StdResultWindow, TheReasonEditorsStopAtTheLimitAndLetInOnlyWhatCP949Carries) {
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.message = "[중복] 같은 효능";
  resultstest::AddFinding(m_caller, other);
  // A hundred Hangul syllables make exactly 200 CP949 bytes, the limit of a reason.
  const std::u16string hundred(100, u'가');
  Show([&](CVioDlg_2& window) {
    CStdPopupTopGrid* grid = window.TopGrid();
    // Pasted past the limit: the editor holds the first 200 bytes and says where it stopped.
    grid->setCurrentIndex(At(grid, 0, TopGridModel::kTextColumn));
    QLineEdit* editor = TextEditor(grid);
    ASSERT_NE(editor, nullptr);
    // 150 syllables would be 300 bytes. The editor keeps the first 100 and shows the length notice
    // as its tool tip.
    editor->setText(QString(150, QChar(u'가')));
    EXPECT_EQ(FromQString(editor->text()), hundred);
    EXPECT_EQ(FromQString(editor->toolTip()), ReasonLengthNotice());
    QKeyEvent more(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("나"));
    QApplication::sendEvent(editor, &more);
    EXPECT_EQ(FromQString(editor->text()), hundred) << "typing stops at the limit";
    // Return goes to the drop list when the cell opened one, otherwise to the editor, to commit
    // the text into the finding.
    QTest::keyClick(DropList(grid) != nullptr ? static_cast<QWidget*>(DropList(grid)) : editor,
                    Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(window, 0), hundred);
    EXPECT_EQ(grid->GetCellText(0, 7), hundred);

    // A character CP949 cannot carry never enters the editor; the user is told which one.
    grid->setCurrentIndex(At(grid, 1, TopGridModel::kKindColumn));
    DropClosedEditors();
    grid->setCurrentIndex(At(grid, 1, TopGridModel::kTextColumn));
    editor = TextEditor(grid);
    ASSERT_NE(editor, nullptr);
    // The character CP949 cannot carry is dropped on insert while the rest is kept. The tool tip
    // names the dropped character.
    editor->insert(QString::fromUtf16(u"환자 \U0001F600요청"));
    EXPECT_EQ(FromQString(editor->text()), u"환자 요청");
    EXPECT_EQ(FromQString(editor->toolTip()), UnsendableTextNotice(u"\U0001F600"));
    QTest::keyClick(DropList(grid) != nullptr ? static_cast<QWidget*>(DropList(grid)) : editor,
                    Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(window, 1), u"환자 요청");
    EXPECT_EQ(Cp(Text(window, 1)).find('?'), std::string::npos);
  });
}

// Joins names with a space after each, for failure messages.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names)
    joined += name + " ";
  return joined;
}

TEST_F(StdResultWindow, TabReachesEveryControlAndComesBack) {
  resultstest::AddFinding(m_caller, Finding{});
  Finding other;
  other.message = "[중복] 같은 효능";
  resultstest::AddFinding(m_caller, other);
  Show([&](CVioDlg_2& window) {
    struct Way {
      const char* what;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } ways[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier}, {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const Way& way : ways) {
      SCOPED_TRACE(way.what);
      // Tab and Shift+Tab from the top grid must each return to the start, miss no control and
      // pass at least six on the way.
      const uitest::TabWalk walk = uitest::WalkTab(window, window.TopGrid(), way.key, way.modifiers);
      EXPECT_TRUE(walk.cameBack) << Joined(walk.visited);
      EXPECT_TRUE(walk.missed.empty()) << "never reached: " << Joined(walk.missed);
      EXPECT_GE(walk.visited.size(), 6u) << Joined(walk.visited);
    }
    // Ctrl+Tab leaves either grid too.
    for (QWidget* grid :
         {static_cast<QWidget*>(window.TopGrid()), static_cast<QWidget*>(window.DetailGrid())}) {
      grid->setFocus();
      // Ctrl+Tab must move focus out of each grid.
      QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
      EXPECT_NE(QApplication::focusWidget(), grid) << uitest::NameOf(grid);
    }
    // From an editor open in a reason cell, Tab leaves the grid (the text typed is kept).
    CStdPopupTopGrid* grid = window.TopGrid();
    grid->setCurrentIndex(At(grid, 0, TopGridModel::kTextColumn));
    QLineEdit* editor = TextEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(QString::fromUtf16(kGoodText));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Tab from the open editor moves to the detail grid and commits the typed text into row 0's
    // finding.
    EXPECT_EQ(QApplication::focusWidget(), window.DetailGrid())
        << uitest::NameOf(QApplication::focusWidget());
    EXPECT_EQ(Text(window, 0), kGoodText);
  });
}

TEST_F(StdResultWindow, UpAndDownLeaveACodeCellsDropListForTheNextRow) {
  for (const char* message : {"[a] 1", "[b] 2", "[c] 3"}) {
    // Three different messages, so each row keeps its own code list and no pick spreads to another
    // row.
    Finding f;
    f.message = message;
    resultstest::AddFinding(m_caller, f);
  }
  Show([&](CVioDlg_2& window) {
    CStdPopupTopGrid* grid = window.TopGrid();
    grid->setFocus();
    grid->setCurrentIndex(At(grid, 0, TopGridModel::kCodeColumn));
    struct Step {
      Qt::Key key;
      int row;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}};
    for (const Step& step : steps) {
      // Each step opens a new list on the new row, so closed editors are dropped before looking it
      // up.
      DropClosedEditors();
      QComboBox* list = DropList(grid);
      ASSERT_NE(list, nullptr) << "the code cell's list is open";
      list->setFocus();
      QTest::keyClick(list, step.key);
      QCoreApplication::processEvents();
      // Down and Up in an open code list move the current row while staying in the code column,
      // and the session's current row follows.
      EXPECT_EQ(grid->currentIndex().row(), step.row);
      EXPECT_EQ(grid->currentIndex().column(), TopGridModel::kCodeColumn);
      EXPECT_EQ(window.Session()->CurrentRow(), step.row);
    }
    // Moving with the keys picked nothing, so every row still has code T.
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(Code(window, row), u"T") << "no code was picked on the way";
  });
}

TEST_F(StdResultWindow, AMessageLongerThanItsCellCanBeReadWhole) {
  Finding longer;
  longer.message =
      "주의: [병용금기] 에리스로마이신과 테르페나딘은 함께 복용하면 심장 박동에 이상이 생길 수 있으므로 "
      "병용하지 마십시오. 처방을 바꾸거나 사유를 기재하십시오.";
  resultstest::AddFinding(m_caller, longer);
  Show([&](CVioDlg_2& window) {
    TopGridModel& model = window.TopGrid()->Model();
    const QModelIndex message = model.index(0, TopGridModel::kMessageColumn);
    // The cell shows from the bracket on, cut; its tool tip holds the whole message.
    EXPECT_EQ(message.data(Qt::ToolTipRole).toString(), QString::fromUtf8(longer.message));
    EXPECT_TRUE(message.data(Qt::DisplayRole).toString().startsWith(QStringLiteral("[병용금기]")));
    EXPECT_EQ(model.index(0, TopGridModel::kDrugColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("타이레놀정500mg"));
    // The grade cell carries no tool tip. Each cell that CellsCutOff reports fails the test.
    EXPECT_FALSE(model.index(0, TopGridModel::kGradeColumn).data(Qt::ToolTipRole).isValid());
    for (const std::string& problem : uitest::CellsCutOff(*window.TopGrid()))
      ADD_FAILURE() << "cut off: " << problem;
  });
}

}  // namespace
