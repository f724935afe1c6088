// The older result window (CVioDlg) offscreen, over real databases (the fixture m.db with TBDUD201, the
// main database's reason stores) with a scripted prompt and message sink in place of the user, virtual
// timers and a recording update worker. Its list cells and detail pane have tests of their own.
#include "results/older/VioDlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonInfo.h"
#include "core/reasons/ReasonTables.h"
#include "core/reasons/RecentReasonBook.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "results/older/OlderDetail.h"
#include "results/older/OlderResultWindowHost.h"
#include "results/older/ReasonEdit.h"
#include "results/rules/ReasonSessionText.h"
#include "tests/results/support/Cp949Text.h"
#include "tests/results/support/ScriptedPrompt.h"
#include "tests/results/support/TestFinding.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/HeldStore.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/Composing.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/TabOrder.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/ResListCtrl.h"
#include "ui/messages/QtText.h"
#include "ui/popups/AutoCompleteDlg.h"

using namespace results;
using check::C점검결과;
using resultstest::Cp;
using resultstest::Finding;
using resultstest::MakeFinding;
using resultstest::ScriptedPrompt;
using resultstest::Wd;
using ui::FromQString;
using ui::ToQString;

namespace {

// ---------------------------------------------------------------- the window

// The update check's workers, as the window starts and stops them.
class RecordingWorker : public UpdateWorker {
 public:
  // The callback is dropped, so no completion ever reaches the window. The tests only watch
  // whether the window starts and stops the worker.
  bool Start(plat::CompletionFn) override {
    running = true;
    return true;
  }
  void Stop() override { running = false; }
  bool IsRunning() const override { return running; }
  int StartCode() const override { return 0; }
  bool running = false;
};

// kJamo makes the window ask about a meaningless text; kGood is accepted without a question.
constexpr char16_t kJamo[] = u"ㄱㄴ";  // two lone jamo: meaningless
constexpr char16_t kGood[] = u"환자 상태 확인 후 처방";

// Every test builds the window over a temporary home, a reference database with reason codes,
// scripted answers for prompts and message boxes, virtual timers and a fake clock.
class VioDlgTest : public ::testing::Test, public tvxtest::WithWidgetApp {
 protected:
  void SetUp() override {
    // Initialize must succeed before the database paths in the configuration can be used below.
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    core::g_durLogger.SetSink(m_logSink);
    // Gives the reference database one grade-3 TBDUD201 row for each of the codes A, B, C, D, E, R
    // and T, with the text "사유 " plus the code. These rows are where combo items such as "D:사유 D"
    // come from.
    tvxtest::ReferenceDbFixture ref(core::g_cfgDur->m_strRefDbPathUtf8);
    ref.Exec("CREATE TABLE TBDUD201 (GRP_LVL TEXT, CZ_ITEM_CD TEXT, TXT TEXT)");
    for (const char* code : {"A", "B", "C", "D", "E", "R", "T"})
      ref.Insert("TBDUD201", {{"GRP_LVL", "3"}, {"CZ_ITEM_CD", code}, {"TXT", std::string("사유 ") + code}});
  }
  void TearDown() override {
    // The window is destroyed while the log sink is still set, so anything it logs on the way out
    // still has a sink.
    m_window.reset();
    core::g_durLogger.SetSink(nullptr);
  }

  void Add(const Finding& f) { m_caller.list.AddTail(MakeFinding(f)); }

  // Each call builds a new window and destroys the previous one, which lets a loop reopen per
  // case. A null results pointer means the fixture's own collection. processEvents lets work
  // posted during OnInitDialog run before the test looks.
  CVioDlg& Open(int prscClass = 3, bool noReasons = false, check::C점검결과모음* results = nullptr) {
    CVioDlg::Services services;
    services.timers = &m_timers;
    services.updateWorker = &m_worker;
    services.prompt = &m_prompt;
    services.clock = &m_clock;
    m_window = std::make_unique<CVioDlg>(services);
    // The resident and licence numbers below are the ones the previous-reasons test later stores a
    // reason under.
    m_window->m_pRequestResults = results != nullptr ? results : &m_caller;
    m_window->m_nPrscClass = prscClass;
    m_window->m_bNoReasons = noReasons;
    m_window->m_strJuminNo = u"8001011234567";
    m_window->m_strLicenceNo = u"123456";
    m_window->OnInitDialog();
    QApplication::processEvents();
    return *m_window;
  }

  // --- The user ---------------------------------------------------------------------------------
  QModelIndex Cell(int row, int column) { return m_window->List()->model()->index(row, column); }
  // The list scrolls first because a row out of view has no visual rect to click. Column 3 is the
  // default target.
  void Click(int row, int column = 3) {
    ui::CResListCtrl* list = m_window->List();
    list->scrollTo(Cell(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Cell(row, column)).center());
  }
  void Tick(int row) {
    ui::CResListCtrl* list = m_window->List();
    list->scrollTo(Cell(row, 1));
    // The click goes to the checkbox part of column 1's cell; an empty rect would mean the row has
    // no checkbox to tick.
    const QRect box = list->CellPartRect(ui::CQuickList::kPartCheckBox, row, 1);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  }
  // Typed key by key, as a keyboard would (Hangul included).
  void Type(const std::u16string& text) {
    // Each character goes in as its own press and release with the text set and an unknown key, so
    // the edit's per-keystroke handling runs as it does for real typing, unlike setText.
    CReasonEdit* edit = m_window->ReasonEdit();
    edit->setFocus();
    for (const QChar ch : ToQString(text)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &release);
    }
  }
  void ClearEdit() {
    // Select all and then Delete, so clearing goes through the same key handling as typing.
    m_window->ReasonEdit()->selectAll();
    QTest::keyClick(m_window->ReasonEdit(), Qt::Key_Delete);
  }
  void Key(QWidget* widget, Qt::Key key) { QTest::keyClick(widget, key); }
  void PickCode(int index) {
    QComboBox* combo = m_window->CodeCombo();
    // setCurrentIndex does not emit activated, and the window reacts only to activated, so the
    // signal is emitted by hand.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // "Text입력" is the last combo item whenever the combo has items in these tests.
  int LastCode() { return m_window->CodeCombo()->count() - 1; }
  QCheckBox* Box(int id) { return qobject_cast<QCheckBox*>(m_window->Control(id)); }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(m_window->Control(id)); }

  // --- What the window shows ------------------------------------------------------------------------
  std::u16string EditText() { return FromQString(m_window->ReasonEdit()->text()); }
  std::u16string ComboText() { return FromQString(m_window->CodeCombo()->currentText()); }
  std::vector<std::u16string> ComboItems() {
    std::vector<std::u16string> items;
    for (int i = 0; i < m_window->CodeCombo()->count(); ++i)
      items.push_back(FromQString(m_window->CodeCombo()->itemText(i)));
    return items;
  }
  std::u16string ListCell(int row, int column) { return m_window->List()->GetItemInfo(row, column).text; }
  std::u16string Field(int id) { return FromQString(m_window->DetailField(id)->toPlainText()); }
  std::u16string Status() {
    return FromQString(qobject_cast<QLabel*>(m_window->Control(CVioDlg::kStatusId))->text());
  }
  // A dialog that has ended is hidden; Confirmed and Cancelled tell the two ends apart by the
  // dialog result.
  bool Ended() { return !m_window->isVisible(); }
  bool Confirmed() { return Ended() && m_window->result() == QDialog::Accepted; }
  bool Cancelled() { return Ended() && m_window->result() == QDialog::Rejected; }
  // Code and Text read the window's own copy of a row, which changes as the user works. Caller
  // reads the caller's collection, which in these tests changes only on a confirm.
  std::u16string Code(int row) { return Wd(m_window->FindResult(row)->check.RS_CD); }
  std::u16string Text(int row) { return Wd(m_window->FindResult(row)->check.RS_TXT); }
  C점검결과* Caller(int i) { return m_caller.list.GetAt(m_caller.list.FindIndex(i)); }

  std::string LocalDb() { return core::g_cfgDur->m_strLocalDbPathUtf8; }
  // Opens the local database afresh for each count and answers 0 when the table does not exist
  // yet.
  int Count(const char* table) {
    core::CppSQLite3DB db;
    db.open(LocalDb());
    return db.tableExists(table) ? db.execScalar(std::string("select count(*) from ") + table) : 0;
  }
  void Remember(const std::u16string& text) {
    // The clock advances 1 s before each insert, so every remembered reason is newer than the one
    // before. Suggestions are ordered by that.
    m_clock.Advance(1000);
    core::CreateRecentReasonTable(LocalDb());
    ASSERT_EQ(core::InsertRecentReason(text, LocalDb(), m_clock), 0);
  }

  // Declared first, so the temporary home exists before anything that reads paths. m_window is
  // declared last, so it is destroyed before the services it points to.
  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_logSink = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::RecordingMessageSink m_messages;
  tvxtest::ScopedMessageSink m_scopedMessages{m_messages};
  ScriptedPrompt m_prompt;
  plat::FakeClock m_clock;
  plat::FakeTimerSet m_timers;
  RecordingWorker m_worker;
  check::C점검결과모음 m_caller;
  std::unique_ptr<CVioDlg> m_window;
};

TEST_F(VioDlgTest, OpensCentredOnTopWithRowZeroCurrent) {
  Add({.marker = "I"});
  Add({.grade = "A", .message = "[중복] 둘째", .drugA = "641900030"});
  CVioDlg& w = Open();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(FromQString(w.windowTitle()), u"점검 결과");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(g_pCurVioDlg, &w);
  // Both findings become rows, and row 0 is current, selected and shown in the detail pane from
  // the start.
  EXPECT_EQ(w.List()->GetItemCount(), 2);
  EXPECT_EQ(w.List()->currentIndex().row(), 0);
  EXPECT_TRUE(w.List()->selectionModel()->isRowSelected(0, {}));
  EXPECT_EQ(w.DetailRow(), 0);
  EXPECT_EQ(Field(kDetailDrugName), u"입력약 641900010");
  // The message's bracketed part is bold and red, the rest is not.
  QTextEdit* message = w.DetailField(kDetailMessage);
  // Position 1 falls inside the bracketed head of row 0's message and position 8 past it, so one
  // is bold red and the other not.
  QTextCursor at(message->document());
  at.setPosition(1);
  EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 0, 0));
  at.setPosition(8);
  EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(ListCell(1, 2), u"처방비교");
  // The first tick shows the last sync of the program on the status line, and has the window centred on
  // the screen with its frame, now known, where it would not leave room for it (PlaceOnScreen).
  m_timers.Advance(50);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(w.pos(),
            PlaceOnScreen(w.size(), screen, w.windowHandle()->frameMargins(), ResultWindow::UsualFrame(w))
                .frameTopLeft);
  // No sync result is stored, so the first tick writes the never-checked text and leaves the
  // update button enabled.
  EXPECT_EQ(Status(), u"아직 Update check가 수행되지 않았습니다.  --> Update check");
  EXPECT_TRUE(Button(CVioDlg::kUpdateId)->isEnabled());
}

TEST_F(VioDlgTest, TheReasonControlsFollowTheGrade) {
  struct Case {
    const char* name;
    Finding finding;
    bool noReasons;
    std::vector<std::u16string> items;
    bool comboOn, editOn, sendShown, sendOn;
    std::u16string message;
  } cases[] = {
      {"B", {.grade = "B"}, false, {u"D:사유 D", u"E:사유 E", u"Text입력"}, true, true, true, true, u""},
      {"D", {.grade = "D"}, false, {u"D:사유 D", u"E:사유 E", u"Text입력"}, true, true, true, true, u""},
      {"B of a kind without codes",
       {.grade = "B", .kind = "01"},
       false,
       {u"Text입력"},
       true,
       true,
       true,
       true,
       u""},
      {"C",
       {.grade = "C"},
       false,
       {},
       false,
       false,
       true,
       false,
       u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음"},
      {"C recalled",
       {.grade = "C", .marker = "K"},
       false,
       {},
       false,
       false,
       true,
       false,
       u"회수·폐기 의약품으로 처방ㆍ조제할 수 없음"},
      {"A", {.grade = "A"}, false, {}, false, false, true, true, u""},
      {"no reasons", {.grade = "B"}, true, {}, false, false, false, true, u""},
  };
  // Each case reopens with a single finding. Messages are cleared first, so only that opening's
  // boxes are compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    m_messages.shown.clear();
    Add(c.finding);
    Open(3, c.noReasons);
    // Grades B and D offer codes D and E plus "Text입력". A kind without codes offers only "Text입력".
    // Grades C and A and a check without reasons offer nothing.
    EXPECT_EQ(ComboItems(), c.items);
    EXPECT_EQ(m_window->CodeCombo()->isEnabled(), c.comboOn);
    EXPECT_EQ(m_window->ReasonEdit()->isEnabled(), c.editOn);
    // A grade-C finding shows button 1 but disables it and brings its refusal box on opening. A
    // check without reasons hides button 1.
    EXPECT_EQ(Button(CVioDlg::kOkId)->isVisible(), c.sendShown);
    EXPECT_EQ(Button(CVioDlg::kOkId)->isEnabled(), c.sendOn);
    EXPECT_EQ(m_messages.Texts(),
              (c.message.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.message}));
    // With items and no stored code, "Text입력" is the chosen item.
    if (!c.items.empty()) {
      // Nothing coded yet: "Text입력" is chosen.
      EXPECT_EQ(ComboText(), u"Text입력");
    }
  }
}

// The refusal box of a forbidden finding waits for the user as every box does (its loop runs the
// window's timers and posted work meanwhile), above the rows it refuses. It comes once each time the
// user makes such a row current, never again from inside itself, and the window stays usable after it:
// such a check can only be cancelled.
TEST_F(VioDlgTest, AForbiddenRowsBoxComesOnceOverTheRowsEachTimeTheRowIsMadeCurrent) {
  Add({.grade = "C", .message = "[사용중지] 첫째"});
  Add({.message = "[병용금기] 둘째", .drugA = "641900030"});
  Add({.grade = "C", .message = "[회수] 셋째", .drugA = "641900040", .marker = "K"});
  // onShow plays the part of a box's own loop, running the timers and posted work while the box is
  // up. depth makes a box opened from inside that loop only counted, so the loops never nest.
  int depth = 0;
  std::vector<int> rowsShown;
  m_messages.onShow = [&](const tvxtest::RecordingMessageSink::Shown&) {
    // The row count at the moment a box shows proves the list is filled before the refusal
    // appears.
    rowsShown.push_back(m_window->List()->model()->rowCount());
    // A box opened from inside another is only counted.
    if (depth > 0)
      return;
    ++depth;
    m_timers.Advance(1000);
    QApplication::processEvents();
    --depth;
  };
  constexpr char16_t kStopped[] = u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음";
  constexpr char16_t kRecalled[] = u"회수·폐기 의약품으로 처방ㆍ조제할 수 없음";
  Open();
  EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{kStopped}) << "the opening makes row 0 current";
  EXPECT_EQ(rowsShown, std::vector<int>{3}) << "the box stands over the rows";
  struct Move {
    int row;              // the row the user clicks
    const char16_t* box;  // the box it brings, or null
  };
  // Each move to a forbidden row brings its box, including the return to row 0. Row 1 never brings
  // one.
  const Move moves[] = {{1, nullptr}, {0, kStopped}, {2, kRecalled}, {1, nullptr}};
  for (const Move& move : moves) {
    SCOPED_TRACE(move.row);
    // The expected list is whatever was shown before, plus at most the one box this click may
    // bring.
    std::vector<std::u16string> expected = m_messages.Texts();
    if (move.box != nullptr)
      expected.push_back(move.box);
    Click(move.row);
    EXPECT_EQ(m_messages.Texts(), expected);
    EXPECT_EQ(m_window->Session()->CurrentRow(), move.row);
    EXPECT_FALSE(Ended());
    // While a grade-C finding is present, button 1 stays disabled, so only cancelling ends the
    // check.
    EXPECT_FALSE(Button(CVioDlg::kOkId)->isEnabled());
  }
  QTest::mouseClick(Button(CVioDlg::kCancelId), Qt::LeftButton);
  EXPECT_TRUE(Cancelled());
}

TEST_F(VioDlgTest, TheStoredReasonChoosesTheComboItem) {
  struct Case {
    const char* name;
    std::u16string code, text;
    std::u16string item, edit;
    bool editOn;
  } cases[] = {
      {"a one-character code offered", u"D", u"옛 글", u"D:사유 D", u"사유 D", false},
      {"a code not offered", u"Z", u"옛 글", u"Text입력", u"옛 글", true},
      {"two characters never match", u"DE", u"옛 글", u"Text입력", u"옛 글", true},
      {"a typed text", u"T", u"내 사유", u"Text입력", u"내 사유", true},
  };
  // Row 0 is grade A, so the opening leaves it current. The click on row 1 is what loads the
  // stored code and text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({.grade = "A"});
    Add({.code = c.code, .text = c.text});
    Open();
    Click(1);
    // A one-character code the combo offers selects that item, puts the code's text in the edit
    // and locks it. Any other code, including the two-character "DE", falls to "Text입력" with the
    // stored text left editable.
    EXPECT_EQ(ComboText(), c.item);
    EXPECT_EQ(EditText(), c.edit);
    EXPECT_EQ(m_window->ReasonEdit()->isEnabled(), c.editOn);
    EXPECT_EQ(m_window->DetailRow(), 1);
  }
}

TEST_F(VioDlgTest, CorrectingTheTextOfTheRowBeingLeftKeepsThatRow) {
  Add({.code = u"T", .text = u"먼저 쓴 사유"});
  Add({.message = "다른 내용"});
  Open();
  ClearEdit();
  // The edit now holds the meaningless text for row 0, whose stored text is still the earlier one.
  Type(kJamo);
  // Leaving row 0 asks about the meaningless text once; the kEdit answer keeps the user on row 0.
  m_prompt.answers = {check::ReasonPrompt::kEdit};
  Click(1);
  ASSERT_EQ(m_prompt.asked, std::vector<std::u16string>{u"'ㄱㄴ'를 입력하셨습니다."});
  // Row 0 stays current and selected, its edit empty and focused, its stored text kept.
  EXPECT_EQ(m_window->Session()->CurrentRow(), 0);
  EXPECT_EQ(m_window->List()->currentIndex().row(), 0);
  EXPECT_TRUE(m_window->List()->selectionModel()->isRowSelected(0, {}));
  EXPECT_FALSE(m_window->List()->selectionModel()->isRowSelected(1, {}));
  EXPECT_EQ(EditText(), u"");
  EXPECT_EQ(m_window->focusWidget(), m_window->ReasonEdit());
  EXPECT_EQ(Text(0), u"먼저 쓴 사유");
  // A listed code, then "Text입력" again: the row's own text comes back.
  PickCode(0);
  EXPECT_EQ(EditText(), u"사유 D");
  PickCode(LastCode());
  EXPECT_EQ(EditText(), u"먼저 쓴 사유");
  EXPECT_TRUE(m_window->ReasonEdit()->isEnabled());
}

TEST_F(VioDlgTest, AListedCodeLocksTheEditAndReachesLikeRowsWithoutText) {
  Add({.code = u"T", .text = u"내 사유"});
  Add({});                               // alike, no reason yet
  Add({.text = u"이미 있음"});           // alike, but it has a text
  Add({.message = "[중복] 다른 내용"});  // another message
  Open();
  // Code D reaches row 1, which is alike and has no text. It does not reach row 2, which has a
  // text, or row 3, which has another message.
  PickCode(0);
  EXPECT_EQ(EditText(), u"사유 D");
  EXPECT_FALSE(m_window->ReasonEdit()->isEnabled());
  for (int row : {0, 1}) {
    EXPECT_EQ(Code(row), u"D") << row;
    EXPECT_EQ(Text(row), u"사유 D") << row;
    EXPECT_EQ(ListCell(row, 6), u"D") << row;
    EXPECT_EQ(ListCell(row, 7), u"사유 D") << row;
  }
  EXPECT_EQ(ListCell(2, 6), u"Text입력");
  EXPECT_EQ(Text(2), u"이미 있음");
  EXPECT_EQ(ListCell(3, 6), u"");
  // "Text입력" brings the row's own typed text back.
  PickCode(LastCode());
  EXPECT_EQ(EditText(), u"내 사유");
  EXPECT_TRUE(m_window->ReasonEdit()->isEnabled());
}

// Enter with the meaningless text asks exactly once. kEdit empties the edit and keeps the window
// open; kSend confirms with code U and the text as typed.
TEST_F(VioDlgTest, EnterWithAMeaninglessTextAsksOnce) {
  struct Case {
    const char* name;
    int answer;
    bool confirmed;
  } cases[] = {
      {"수정 empties the edit", check::ReasonPrompt::kEdit, false},
      {"전송 keeps the text as U", check::ReasonPrompt::kSend, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({});
    m_prompt.asked.clear();
    m_prompt.answers = {c.answer};
    Open();
    Type(kJamo);
    Key(m_window->ReasonEdit(), Qt::Key_Return);
    EXPECT_EQ(m_prompt.asked.size(), 1u);
    EXPECT_EQ(Confirmed(), c.confirmed);
    if (c.confirmed) {
      EXPECT_EQ(Wd(Caller(0)->check.RS_CD), u"U");
      EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), kJamo);
      // A kept text is not remembered.
      EXPECT_EQ(Count("DUR_AC"), 0);
    } else {
      EXPECT_FALSE(Ended());
      EXPECT_EQ(EditText(), u"");
      EXPECT_EQ(m_window->focusWidget(), m_window->ReasonEdit());
      EXPECT_EQ(Code(0), u"");
      EXPECT_EQ(Caller(0)->check.RS_TXT, "");
    }
  }
}

TEST_F(VioDlgTest, EnterWithAGoodTextConfirmsOnlyWhenNothingIsMissingAndNoFindingForbids) {
  struct Case {
    const char* name;
    Finding other;
    bool confirmed;
  } cases[] = {
      {"nothing else missing", {.grade = "A", .message = "다른"}, true},
      {"another B without a reason", {.message = "다른"}, false},
      {"a C finding", {.grade = "C", .message = "다른"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({.grade = "D"});
    Add(c.other);
    Open();
    const bool gradeC = std::string(c.other.grade) == "C";
    // Button 1 is disabled exactly when the other finding is grade C.
    EXPECT_EQ(Button(CVioDlg::kOkId)->isEnabled(), !gradeC);
    Type(kGood);
    Key(m_window->ReasonEdit(), Qt::Key_Return);
    EXPECT_EQ(Confirmed(), c.confirmed);
    // The window's copy takes the text even when the confirm is refused; the caller's copy gets it
    // only on a confirm.
    EXPECT_EQ(Text(0), kGood);
    if (c.confirmed) {
      EXPECT_EQ(Wd(Caller(0)->check.RS_CD), u"T");
      EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), kGood);
      // On a confirm, grade D with a reason goes back as B with code T. The untouched grade-A
      // finding stays A, and the text is remembered once.
      EXPECT_EQ(Caller(0)->check.EXM_RST_GRD, "B");  // a "D" with a reason
      EXPECT_EQ(Caller(1)->check.EXM_RST_GRD, "A");
      EXPECT_EQ(Count("DUR_AC"), 1);
    } else {
      EXPECT_FALSE(Ended());
      EXPECT_EQ(Caller(0)->check.RS_TXT, "");
    }
  }
}

TEST_F(VioDlgTest, ButtonOneShowsTheFirstFindingThatLacksAReason) {
  // Of 30 rows, only row 25 is grade B and lacks a reason; all the others are grade A.
  for (int i = 0; i < 30; ++i)
    Add({.grade = i == 25 ? "B" : "A", .message = i == 25 ? "빠진 사유" : "정보"});
  Open();
  // Checks that row 25 starts out below the visible area, so the later in-view check shows the
  // list really scrolled.
  ASSERT_EQ(m_window->List()->rowAt(m_window->List()->viewport()->height() - 1) < 25, true);
  // Button 1 refuses with one message and jumps to row 25: current, selected alone, scrolled into
  // view, focused and shown in the detail pane. The caller still has all 30 findings.
  Button(CVioDlg::kOkId)->click();
  EXPECT_FALSE(Ended());
  EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{u"사유 입력이 안된 점검항목이 있습니다."});
  ui::CResListCtrl* list = m_window->List();
  EXPECT_EQ(list->currentIndex().row(), 25);
  EXPECT_TRUE(list->selectionModel()->isRowSelected(25, {}));
  EXPECT_FALSE(list->selectionModel()->isRowSelected(0, {}));
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(Cell(25, 3))));
  EXPECT_EQ(m_window->focusWidget(), list);
  EXPECT_EQ(m_window->Session()->CurrentRow(), 25);
  EXPECT_EQ(m_window->DetailRow(), 25);
  EXPECT_EQ(Field(kDetailMessage), u"빠진 사유");
  EXPECT_EQ(m_caller.list.GetCount(), 30);
}

TEST_F(VioDlgTest, TickedDrugsAreExcludedOnlyByButtonOne) {
  enum How {
    kButtonOne,
    kEnter,
    kCancel
  };
  struct Case {
    const char* name;
    How how;
    int stored;
  } cases[] = {{"button 1", kButtonOne, 1}, {"Enter in the edit", kEnter, 0}, {"button 2", kCancel, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({.grade = "D", .marker = "I"});
    Add({.grade = "A", .message = "정보", .drugA = "641900030", .marker = "J"});
    Open();
    core::CppSQLite3DB db;
    db.open(LocalDb());
    // Iterations share one local database, so excluded drugs from an earlier case are deleted
    // first.
    if (db.tableExists("DUR_EXP_MDS"))
      db.execDML("delete from DUR_EXP_MDS");
    Tick(0);
    Tick(1);
    // Row 1 is ticked twice and ends unticked, leaving only row 0 ticked.
    Tick(1);  // and back
    // Clicking row 0 makes it current, so the typed text below is its reason.
    Click(0);
    EXPECT_EQ(m_window->List()->GetItemInfo(0, 1).checkState & ui::kCheckStateChecked,
              ui::kCheckStateChecked);
    EXPECT_EQ(m_window->List()->GetItemInfo(1, 1).checkState & ui::kCheckStateChecked, 0);
    Type(kGood);
    if (c.how == kButtonOne)
      Button(CVioDlg::kOkId)->click();
    else if (c.how == kEnter)
      Key(m_window->ReasonEdit(), Qt::Key_Return);
    else
      Button(CVioDlg::kCancelId)->click();
    EXPECT_TRUE(Ended());
    // Every way out ends the window, but only button 1 stores the ticked drug, giving one
    // DUR_EXP_MDS row.
    EXPECT_EQ(Count("DUR_EXP_MDS"), c.stored);
  }
}

TEST_F(VioDlgTest, ArrowKeysMoveTheSelectionOnlyAClickMakesARowCurrent) {
  Add({});
  Add({.grade = "A", .message = "둘째", .drugA = "641900030"});
  Open();
  // Down moves only the list's current index. The session's current row and the detail pane stay
  // on row 0 until a click.
  Key(m_window->List(), Qt::Key_Down);
  EXPECT_EQ(m_window->List()->currentIndex().row(), 1);
  EXPECT_EQ(m_window->Session()->CurrentRow(), 0);
  EXPECT_EQ(m_window->DetailRow(), 0);
  EXPECT_TRUE(m_window->CodeCombo()->isEnabled());
  Click(1);
  EXPECT_EQ(m_window->Session()->CurrentRow(), 1);
  EXPECT_EQ(Field(kDetailDrugName), u"입력약 641900030");
  // The combo follows the current row's grade: it is enabled for row 0 and disabled for the
  // grade-A row 1.
  EXPECT_FALSE(m_window->CodeCombo()->isEnabled());
}

TEST_F(VioDlgTest, TypingOffersRecentReasonsUnderTheEdit) {
  // Twelve reasons starting with "가" and one starting with "나" are stored, each a second newer
  // than the one before.
  for (int i = 0; i < 12; ++i)
    Remember(u"가 사유 " + plat::Utf8ToUtf16(std::to_string(i)));
  Remember(u"나 다른 사유");
  Add({});
  Open();
  Type(u"가");
  ui::CAutoCompleteDlg* pop = m_window->Suggestions();
  ASSERT_TRUE(pop->isVisible());
  // Twelve texts match but at most 10 are offered, newest first, in a pop-up five rows tall, 1 px
  // below the edit and as wide as it. Focus stays in the edit.
  EXPECT_EQ(pop->GetCount(), 10);
  EXPECT_EQ(pop->GetText(0), u"가 사유 11");  // newest first
  EXPECT_EQ(pop->height(), 5 * CVioDlg::kSuggestionRowHeight + 4);
  const QRect edit(m_window->ReasonEdit()->mapToGlobal(QPoint(0, 0)), m_window->ReasonEdit()->size());
  EXPECT_EQ(pop->geometry().topLeft(), edit.bottomLeft() + QPoint(0, 1));
  EXPECT_EQ(pop->width(), edit.width());
  EXPECT_EQ(m_window->focusWidget(), m_window->ReasonEdit());

  // Up from no selection takes the last row; Down past the last gives the typed text back.
  Key(m_window->ReasonEdit(), Qt::Key_Up);
  // Up with nothing selected takes the last of the 10, index 9, which is "가 사유 2" since the list
  // runs from 11 down to 2.
  EXPECT_EQ(pop->GetCurSel(), 9);
  EXPECT_EQ(EditText(), u"가 사유 2");
  Key(m_window->ReasonEdit(), Qt::Key_Down);
  // Down past the last row clears the selection and gives back the typed "가". Down again takes row
  // 0 without starting a new search.
  EXPECT_EQ(pop->GetCurSel(), -1);
  EXPECT_EQ(EditText(), u"가");
  Key(m_window->ReasonEdit(), Qt::Key_Down);
  EXPECT_EQ(EditText(), u"가 사유 11");
  EXPECT_TRUE(pop->isVisible());  // a chosen text starts no new search

  // Following the window when it moves.
  m_window->move(m_window->pos() + QPoint(20, 10));
  QApplication::processEvents();
  const QRect moved(m_window->ReasonEdit()->mapToGlobal(QPoint(0, 0)), m_window->ReasonEdit()->size());
  EXPECT_EQ(pop->geometry().topLeft(), moved.bottomLeft() + QPoint(0, 1));

  // No stored text begins so: the pop-up goes.
  Type(u"없는");
  EXPECT_FALSE(pop->isVisible());
}

// Another process holds tarvenix.db whole (a backup, a database browser) while the user types a reason
// and moves to the next finding: each keystroke and the row change answer within the call's wait, so
// the hold is still on when they are done; no suggestion shows, the user is told once, and the typed
// reason stays in its finding. Once the store is free, the next search stores the reason.
TEST_F(VioDlgTest, AHeldStoreNeverHoldsTheReasonEdit) {
  Remember(u"환자 요청으로 처방");
  Add({});
  Add({.message = "[중복] 다른 점검"});
  Open();
  // The wait keeps each store call short, so the hold outlasts the typing and the row change.
  const tvxtest::ShortCallWait wait;
  {
    // Locks the whole local database until the block ends.
    tvxtest::HeldStore held(LocalDb(), tvxtest::HeldStore::kWhole, tvxtest::HeldStore::kBound);
    ASSERT_TRUE(held.Started()) << held.Failure();
    Type(u"환자");
    QApplication::processEvents();  // what the window says after the keystroke
    EXPECT_FALSE(m_window->Suggestions()->isVisible());
    Click(1);
    QApplication::processEvents();
    // The hold must still be on afterwards; if it had been released by its bound, the edit would
    // have waited for the store.
    EXPECT_FALSE(held.ReleasedByBound()) << "the reason edit waited for the store";
    EXPECT_EQ(Code(0), u"T");
    EXPECT_EQ(Text(0), u"환자") << "the typed reason stays in its finding";
    // The unanswered store is reported once, and the typed reason is kept in the session to store
    // later.
    EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{core::kRecentReasonsUnansweredNotice});
    EXPECT_EQ(m_window->Session()->RecentReasons().Kept(), std::vector<std::u16string>{u"환자"});
  }
  // With the store free again, the next keystroke's search stores the kept reason, giving two
  // DUR_AC rows, and clears the kept list. The notice is not repeated.
  Type(u"환");
  EXPECT_TRUE(m_window->Suggestions()->isVisible());
  EXPECT_EQ(Count("DUR_AC"), 2) << "the kept reason was stored at the next chance";
  EXPECT_TRUE(m_window->Session()->RecentReasons().Kept().empty());
  EXPECT_EQ(m_messages.Texts().size(), 1u) << "told once";
}

TEST_F(VioDlgTest, TheSearchTakesTheFirst199CharactersOfTheEdit) {
  // The edit is filled to the read limit with "가". The "다" typed after it lies beyond the limit,
  // so the search still matches the stored text, which continues with "나".
  const std::u16string head(CVioDlg::kReasonReadLimit, u'가');
  Remember(head + u"나 끝");
  Add({});
  Open();
  // The 200th character is not part of the search: the stored text still begins like the edit.
  m_window->ReasonEdit()->setFocus();
  m_window->ReasonEdit()->setText(ToQString(head));
  Type(u"다");
  ASSERT_TRUE(m_window->Suggestions()->isVisible());
  EXPECT_EQ(m_window->Suggestions()->GetText(0), head + u"나 끝");
}

TEST_F(VioDlgTest, TheSuggestionsFollowTheSyllableBeingComposed) {
  Remember(u"가나다 사유");
  Remember(u"가라 사유");
  Add({});
  Open();
  CReasonEdit* edit = m_window->ReasonEdit();
  edit->setFocus();
  // A syllable still being composed is not in the edit's text, yet the search already uses it:
  // both stored texts start with "가".
  QInputMethodEvent composing(QStringLiteral("가"), {});
  QApplication::sendEvent(edit, &composing);
  EXPECT_TRUE(edit->Composing());
  EXPECT_EQ(EditText(), u"");
  ASSERT_TRUE(m_window->Suggestions()->isVisible());
  EXPECT_EQ(m_window->Suggestions()->GetCount(), 2);
  // Committing "가" while "나" is composed makes the search "가나", which leaves only "가나다 사유".
  QInputMethodEvent next(QStringLiteral("나"), {});
  next.setCommitString(QStringLiteral("가"));
  QApplication::sendEvent(edit, &next);
  EXPECT_EQ(EditText(), u"가");
  ASSERT_TRUE(m_window->Suggestions()->isVisible());
  ASSERT_EQ(m_window->Suggestions()->GetCount(), 1);
  EXPECT_EQ(m_window->Suggestions()->GetText(0), u"가나다 사유");
}

TEST_F(VioDlgTest, EnterTakesTheSyllableBeingComposedWithIt) {
  Add({});
  Open();
  PickCode(LastCode());
  // "환자 요" is committed and "청" is still being composed. Enter takes both, so the stored text is
  // "환자 요청".
  tvxtest::CommitThenCompose(m_window->ReasonEdit(), QStringLiteral("환자 요"), QStringLiteral("청"));
  Key(m_window->ReasonEdit(), Qt::Key_Return);
  ASSERT_TRUE(Confirmed());
  EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), u"환자 요청");
}

TEST_F(VioDlgTest, APickedSuggestionIsAppliedAndConfirms) {
  Remember(u"가 첫째");
  Remember(u"가 둘째");
  Add({});
  Open();
  Type(u"가");
  ui::CAutoCompleteDlg* pop = m_window->Suggestions();
  ASSERT_TRUE(pop->isVisible());
  QListWidget* list = pop->List();
  // Item 1 is the older "가 첫째", because the newest comes first.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  // The pick arrives posted.
  EXPECT_FALSE(Ended());
  QApplication::processEvents();
  EXPECT_TRUE(Confirmed());
  EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), u"가 첫째");
  EXPECT_EQ(Wd(Caller(0)->check.RS_CD), u"T");
  // A pick of no row is ignored.
  m_caller.list.RemoveAll();
  Add({});
  Open();
  m_window->PickSuggestion(-1);
  EXPECT_FALSE(Ended());
}

TEST_F(VioDlgTest, DownAndUpStayInTheEditWhileNoSuggestionShows) {
  Add({});
  Add({.grade = "A", .message = "둘째"});
  Open();
  // No stored reason starts with this text, so no pop-up appears. Down and Up then leave the
  // focus, the list row and the text as they are.
  Type(u"아무도 안 쓴 글");
  ASSERT_FALSE(m_window->Suggestions()->isVisible());
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    Key(m_window->ReasonEdit(), key);
    EXPECT_EQ(m_window->focusWidget(), m_window->ReasonEdit());
    EXPECT_EQ(m_window->List()->currentIndex().row(), 0);
    EXPECT_EQ(EditText(), u"아무도 안 쓴 글");
  }
}

TEST_F(VioDlgTest, TheThreeCheckBoxes) {
  // Code R: shown for an inpatient class and a finding not of the local check.
  struct RCase {
    const char* name;
    int prscClass;
    const char* type;
    bool shown;
  } rcases[] = {{"class 1", 1, "M", true},
                {"class 12", 12, "P", true},
                {"class 3", 3, "M", false},
                {"local finding", 1, "L", false}};
  // The R box shows for prescription classes 1 and 12 with a non-local finding. Class 3, or a
  // local (type L) finding, hides it.
  for (const RCase& c : rcases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({.type = c.type});
    Open(c.prscClass);
    EXPECT_EQ(Box(CVioDlg::kCodeRId)->isVisible(), c.shown);
  }

  // Checking R gives the row and its like rows code R and locks both controls; unchecking takes it back.
  m_caller.list.RemoveAll();
  Add({});
  Add({});
  Open(1);
  // Checking R limits the combo to R and "Text입력", locks both controls, puts R's text in the edit
  // and gives the alike row 1 code R. Unchecking clears both rows' codes and re-enables the combo.
  Box(CVioDlg::kCodeRId)->click();
  EXPECT_TRUE(Box(CVioDlg::kCodeRId)->isChecked());
  EXPECT_EQ(ComboItems(), (std::vector<std::u16string>{u"R:사유 R", u"Text입력"}));
  EXPECT_FALSE(m_window->CodeCombo()->isEnabled());
  EXPECT_FALSE(m_window->ReasonEdit()->isEnabled());
  EXPECT_EQ(EditText(), u"사유 R");
  EXPECT_EQ(ListCell(1, 6), u"R");
  Box(CVioDlg::kCodeRId)->click();
  EXPECT_FALSE(Box(CVioDlg::kCodeRId)->isChecked());
  EXPECT_EQ(ListCell(0, 6), u"");
  EXPECT_EQ(ListCell(1, 6), u"");
  EXPECT_TRUE(m_window->CodeCombo()->isEnabled());

  // Batch reason: disabled until more than 10 messages; an empty edit refuses; unchecking empties and
  // focuses the edit.
  m_caller.list.RemoveAll();
  std::vector<std::string> texts;
  // Twelve distinct messages, more than 10, enable the batch box.
  for (int i = 0; i < 12; ++i)
    texts.push_back("[병용금기] 내용 " + std::to_string(i));
  for (int i = 0; i < 12; ++i)
    Add({.message = texts[i].c_str(), .code = u"T", .text = u"사유 " + plat::Utf8ToUtf16(std::to_string(i))});
  Open();
  EXPECT_TRUE(Box(CVioDlg::kBatchId)->isEnabled());
  ClearEdit();
  m_messages.shown.clear();
  // With the edit empty the batch box refuses with a message and stays unchecked. With text in the
  // edit and an IDOK answer it checks.
  Box(CVioDlg::kBatchId)->click();
  EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{u"사유내용 입력 후 다시 체크하시기 바랍니다."});
  EXPECT_FALSE(Box(CVioDlg::kBatchId)->isChecked());
  Type(kGood);
  m_messages.answers = {ui::IDOK};
  Box(CVioDlg::kBatchId)->click();
  EXPECT_TRUE(Box(CVioDlg::kBatchId)->isChecked());
  // Unchecking empties the edit and moves focus back to it, even though the list had the focus.
  m_window->List()->setFocus();
  Box(CVioDlg::kBatchId)->click();
  EXPECT_FALSE(Box(CVioDlg::kBatchId)->isChecked());
  EXPECT_EQ(EditText(), u"");
  EXPECT_EQ(m_window->focusWidget(), m_window->ReasonEdit());

  // Previous reasons: the notice once; none stored disables the box.
  m_caller.list.RemoveAll();
  Add({});
  Open();
  EXPECT_TRUE(Box(CVioDlg::kPreviousId)->isEnabled());
  m_messages.shown.clear();
  // The first click shows a notice and then the "none stored" box. It then disables and unchecks
  // the box.
  m_messages.answers = {ui::IDOK, ui::IDOK};
  Box(CVioDlg::kPreviousId)->click();
  EXPECT_EQ(m_messages.shown.size(), 2u);
  EXPECT_EQ(m_messages.shown[1].text, u"기존DUR사유정보 입력된 내용이 없습니다.");
  EXPECT_FALSE(Box(CVioDlg::kPreviousId)->isEnabled());
  EXPECT_FALSE(Box(CVioDlg::kPreviousId)->isChecked());
  // Stores a reason with code D under the same resident and licence numbers the window was opened
  // with.
  ASSERT_EQ(core::InsertRstReason(u"8001011234567", u"123456", u"641900010", u"641900010C", u"642100020",
                                  u"642100020C", u"07", u"D", u"보낸 사유", u"S", LocalDb()),
            0);
  // Making row 0 current again lets the box be used. This time no box shows: the notice came only
  // once. The stored code and text are applied and the edit is locked.
  Click(0);
  m_messages.shown.clear();
  Box(CVioDlg::kPreviousId)->click();
  EXPECT_TRUE(m_messages.shown.empty());
  EXPECT_TRUE(Box(CVioDlg::kPreviousId)->isChecked());
  EXPECT_EQ(ComboText(), u"D:사유 D");
  EXPECT_EQ(EditText(), u"보낸 사유");
  EXPECT_FALSE(m_window->ReasonEdit()->isEnabled());
}

TEST_F(VioDlgTest, TheReasonEditStopsAtTheLimitAndLetsInOnlyWhatCP949Carries) {
  Add({.grade = "B"});
  Add({.grade = "B"});  // a like row
  Open();
  PickCode(LastCode());  // "Text입력"
  CReasonEdit* edit = m_window->ReasonEdit();
  edit->setFocus();
  // Pasted past the limit: 200 bytes stay, and the user is told where it stopped.
  edit->insert(QString(2500, QLatin1Char('a')));
  EXPECT_EQ(EditText(), std::u16string(200, u'a'));
  EXPECT_EQ(FromQString(edit->toolTip()), ReasonLengthNotice());
  Type(u"b");
  EXPECT_EQ(EditText(), std::u16string(200, u'a')) << "typing stops at the limit";
  // A character CP949 cannot carry never enters.
  ClearEdit();
  // Both emoji are dropped from the paste and the tooltip names the dropped character. The Hangul
  // between them stays.
  edit->insert(QString::fromUtf16(u"\U0001F600환자 요청\U0001F600"));
  EXPECT_EQ(EditText(), u"환자 요청");
  EXPECT_EQ(FromQString(edit->toolTip()), UnsendableTextNotice(u"\U0001F600"));
  Key(edit, Qt::Key_Return);
  ASSERT_TRUE(Confirmed());
  // The confirmed text also reaches the alike second row.
  EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), u"환자 요청");
  EXPECT_EQ(Wd(Caller(1)->check.RS_TXT), u"환자 요청");
}

TEST_F(VioDlgTest, AGradeDFindingLeftWithTheTextEntryGoesBackAsA) {
  Add({.grade = "D"});
  Open();
  PickCode(0);  // "D:사유 D"
  EXPECT_EQ(Code(0), u"D");
  // Going back to "Text입력" with no text turns the row's code to T.
  PickCode(LastCode());  // "Text입력" again, no text typed
  EXPECT_EQ(Code(0), u"T");
  QTest::mouseClick(Button(CVioDlg::kOkId), Qt::LeftButton);
  ASSERT_TRUE(Confirmed());
  // A grade-D finding left with an empty text entry goes back to the caller as A, with no code and
  // no text.
  EXPECT_EQ(Caller(0)->check.EXM_RST_GRD, "A");
  EXPECT_EQ(Caller(0)->check.RS_CD, "");
  EXPECT_EQ(Caller(0)->check.RS_TXT, "");
}

// Blanks typed into the reason edit are no reason: button 1 asks for one where a grade-"B" finding has
// only blanks, and a grade-"D" finding left with them goes back as "A" without code or text. A text
// with other characters goes back as typed, its blanks with it.
TEST_F(VioDlgTest, BlanksInTheReasonEditAreNoReason) {
  Add({.grade = "B"});
  Add({.grade = "D", .message = "[중복] 둘째"});
  Open();
  PickCode(LastCode());
  // Only blanks in the grade-B row make button 1 refuse with the missing-reason message, and no
  // code is set.
  Type(u"   ");
  QTest::mouseClick(Button(CVioDlg::kOkId), Qt::LeftButton);
  ASSERT_FALSE(Ended()) << "blanks were taken for a reason";
  EXPECT_EQ(m_messages.Texts().back(), u"사유 입력이 안된 점검항목이 있습니다.");
  EXPECT_EQ(ListCell(0, 6), u"");
  const std::u16string typed = u" 환자 요청  ";
  ClearEdit();
  // A text with other characters is kept exactly as typed, with its leading and trailing blanks.
  Type(typed);
  Click(1);
  PickCode(LastCode());
  // Ideographic spaces count as blanks, so grade-D row 1 goes back as A with no code and no text.
  Type(u"\u3000 \u3000");
  QTest::mouseClick(Button(CVioDlg::kOkId), Qt::LeftButton);
  ASSERT_TRUE(Confirmed());
  EXPECT_EQ(Caller(0)->check.EXM_RST_GRD, "B");
  EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), typed);
  EXPECT_EQ(Caller(1)->check.EXM_RST_GRD, "A");
  EXPECT_EQ(Caller(1)->check.RS_CD, "");
  EXPECT_EQ(Caller(1)->check.RS_TXT, "");
}

TEST_F(VioDlgTest, ManyFindingsOneReasonForAllLikeOnes) {
  // 120 findings of one kind, message and grade: a text the user corrects reaches none, a good one all.
  for (int i = 0; i < 120; ++i)
    Add({.grade = "B"});
  Open();
  PickCode(LastCode());
  // The kEdit answer applies the correction to none of the 120 alike rows and leaves the edit
  // empty. The good text then reaches all 120 on the confirm.
  m_prompt.answers = {check::ReasonPrompt::kEdit};
  Type(kJamo);
  Key(m_window->ReasonEdit(), Qt::Key_Return);
  ASSERT_EQ(m_prompt.asked.size(), 1u);
  for (int i = 0; i < 120; ++i)
    ASSERT_EQ(Text(i), u"") << i;
  EXPECT_TRUE(EditText().empty());
  Type(kGood);
  Key(m_window->ReasonEdit(), Qt::Key_Return);
  ASSERT_TRUE(Confirmed());
  ASSERT_EQ(m_caller.list.GetCount(), 120);
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(Wd(Caller(i)->check.RS_TXT), kGood) << i;
}

TEST_F(VioDlgTest, TabReachesEveryControlAndComesBack) {
  Add({.grade = "B", .marker = "I"});
  Add({.grade = "D", .message = "[중복] 둘째"});
  Open();
  PickCode(LastCode());  // the reason edit takes text
  ASSERT_TRUE(m_window->ReasonEdit()->isEnabled());
  // Walks forward with Tab and backward with Shift+Backtab from the list. Each walk must reach
  // every control and come back to the list.
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::NoModifier)},
                                       {Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    SCOPED_TRACE(modifiers == Qt::NoModifier ? "Tab" : "with a modifier");
    const uitest::TabWalk walk = uitest::WalkTab(*m_window, m_window->List(), key, modifiers);
    std::string visited;
    for (const std::string& name : walk.visited)
      visited += name + " ";
    std::string missed;
    for (const std::string& name : walk.missed)
      missed += name + " ";
    EXPECT_TRUE(walk.cameBack) << visited;
    EXPECT_TRUE(walk.missed.empty()) << "never reached: " << missed;
  }
  // Ctrl+Tab leaves the list too.
  m_window->List()->setFocus();
  // Ctrl+Tab also moves the focus off the list.
  QTest::keyClick(m_window->List(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(QApplication::focusWidget(), m_window->List());
}

// The eighteen detail fields are read, not typed in: a click focuses one (to select its text) but Tab
// passes them by, so from the list the reason edit is a few stops away.
TEST_F(VioDlgTest, TabFromTheListReachesTheReasonEditPastTheDetailFields) {
  Add({.grade = "B"});
  Open();
  PickCode(LastCode());
  const QList<QTextEdit*> fields = m_window->findChildren<QTextEdit*>();
  // All 18 detail fields take focus only on a click, and the Tab walk never visits any of them.
  ASSERT_EQ(fields.size(), 18);
  std::vector<std::string> fieldNames;
  for (const QTextEdit* field : fields) {
    EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus) << field->objectName().toStdString();
    fieldNames.push_back(field->objectName().toStdString());
  }
  const uitest::TabWalk walk = uitest::WalkTab(*m_window, m_window->List());
  EXPECT_TRUE(walk.cameBack);
  const std::string edit = uitest::NameOf(m_window->ReasonEdit());
  const auto stop = std::find(walk.visited.begin(), walk.visited.end(), edit);
  ASSERT_NE(stop, walk.visited.end());
  // The three check boxes (one hidden), the code combo, the edit.
  EXPECT_LE(stop - walk.visited.begin() + 1, 4);
  for (const std::string& name : walk.visited)
    EXPECT_EQ(std::find(fieldNames.begin(), fieldNames.end(), name), fieldNames.end()) << name;
  // A click still focuses a detail field.
  QTest::mouseClick(fields.front()->viewport(), Qt::LeftButton);
  EXPECT_TRUE(fields.front()->hasFocus());
}

TEST_F(VioDlgTest, OpeningTrimsBothReasonStores) {
  ASSERT_EQ(core::CreateRecentReasonTable(LocalDb()), 0);
  ASSERT_EQ(core::CreateRstReasonTable(LocalDb()), 0);
  {
    core::CppSQLite3DB db;
    db.open(LocalDb());
    // Stores 600 recent reasons and 120 previous reasons for the window's resident, all in one
    // transaction.
    db.execDML("BEGIN");
    for (int i = 0; i < 600; ++i)
      db.execDML("INSERT INTO DUR_AC VALUES(?, ?)", {"사유 " + std::to_string(i), "2026-12-12 09:00:00"});
    for (int i = 0; i < 120; ++i)
      db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO, INS_CD) VALUES('8001011234567', ?, 'S')",
                 {std::to_string(10000 + i)});
    db.execDML("COMMIT");
  }
  Add({});
  Open();
  // Opening trims the recent reasons to 500 and this resident's previous reasons to 70.
  EXPECT_EQ(Count("DUR_AC"), 500);
  EXPECT_EQ(Count("DUR_RSTREASON"), 70);
}

TEST_F(VioDlgTest, WithoutReasonsEnterCancels) {
  Add({});
  Open(3, true);
  EXPECT_FALSE(Button(CVioDlg::kOkId)->isVisible());
  // With button 1 hidden, Enter on the window cancels and the caller's finding is left as it was.
  Key(m_window.get(), Qt::Key_Return);
  EXPECT_TRUE(Cancelled());
  EXPECT_EQ(Caller(0)->check.RS_TXT, "");
}

// Enter in the result list is button 1's, as Enter anywhere outside the reason edit (and as in the
// standard window's grid): it confirms, asks for a missing reason, or cancels a check without reasons.
TEST_F(VioDlgTest, EnterInTheListIsButtonOnes) {
  const struct {
    const char* name;
    const char* grade;
    bool noReasons;
    bool confirmed, cancelled;
    std::vector<std::u16string> told;
  } cases[] = {
      {"nothing missing", "A", false, true, false, {}},
      {"a reason missing", "B", false, false, false, {u"사유 입력이 안된 점검항목이 있습니다."}},
      {"a check without reasons", "B", true, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    m_messages.shown.clear();
    Add({.grade = c.grade});
    Open(3, c.noReasons);
    // Enter in the list acts as button 1. It confirms when nothing is missing, asks when a reason
    // is missing, and cancels a check without reasons.
    m_window->List()->setFocus();
    Key(m_window->List(), Qt::Key_Return);
    EXPECT_EQ(Confirmed(), c.confirmed);
    EXPECT_EQ(Cancelled(), c.cancelled);
    EXPECT_EQ(m_messages.Texts(), c.told);
  }
}

TEST_F(VioDlgTest, ANullCallerCollectionIsAnEmptyOne) {
  CVioDlg::Services services;
  services.timers = &m_timers;
  services.updateWorker = &m_worker;
  // No prompt, no clock and no results collection are given. The window opens with an empty list
  // and no detail row, and button 1 confirms at once.
  m_window = std::make_unique<CVioDlg>(services);
  m_window->OnInitDialog();
  EXPECT_EQ(m_window->List()->GetItemCount(), 0);
  EXPECT_EQ(m_window->DetailRow(), -1);
  Button(CVioDlg::kOkId)->click();
  EXPECT_TRUE(Confirmed());
}

TEST_F(VioDlgTest, EveryEndDuringAnUpdateCheckLeavesNoWorker) {
  enum How {
    kCloseBox,
    kButtonTwo,
    kEscape,
    kButtonOne
  };
  struct Case {
    const char* name;
    How how;
    bool confirmed;
  } cases[] = {{"close box", kCloseBox, false},
               {"button 2", kButtonTwo, false},
               {"Escape", kEscape, false},
               {"button 1", kButtonOne, true}};
  // A valid institution code, so the press is not refused.
  core::g_strAdminCodeA.Set("12345678");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({.grade = "A"});
    Open();
    // The first tick enables the update button before it is clicked.
    m_timers.Advance(50);
    Button(CVioDlg::kUpdateId)->click();
    ASSERT_TRUE(m_worker.running);
    EXPECT_EQ(Status(), u"버전 체크 작업중입니다..");
    EXPECT_FALSE(Button(CVioDlg::kUpdateId)->isEnabled());
    switch (c.how) {
      case kCloseBox:
        m_window->close();
        break;
      case kButtonTwo:
        Button(CVioDlg::kCancelId)->click();
        break;
      case kEscape:
        Key(m_window.get(), Qt::Key_Escape);
        break;
      case kButtonOne:
        Button(CVioDlg::kOkId)->click();
        break;
    }
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Confirmed(), c.confirmed);
    // Every way of ending, confirm included, stops the worker, disarms both update timers and
    // clears the current-window pointer.
    EXPECT_FALSE(m_worker.running);
    EXPECT_FALSE(m_timers.IsSet(UpdateCheckMachine::TIMER_TIMEOUT_UPDATE));
    EXPECT_FALSE(m_timers.IsSet(UpdateCheckMachine::TIMER_UPDATE_TICK));
    EXPECT_EQ(g_pCurVioDlg, nullptr);
  }
  core::g_strAdminCodeA.Set("");
}

// ---------------------------------------------------------------- the program's choice of window

// The standard window, as the program's other host.
class RecordingHost : public check::ResultWindowHost {
 public:
  int ShowModal(check::ResultWindowRequest&) override {
    ++shown;
    // Returns 7 so the test can recognise a request that went to this host.
    return 7;
  }
  int shown = 0;
};

TEST_F(VioDlgTest, OldVioRequestsRunTheOlderWindowModally) {
  CVioDlg::Services services;
  services.timers = &m_timers;
  services.updateWorker = &m_worker;
  services.prompt = &m_prompt;
  services.clock = &m_clock;
  OlderResultWindowHost older(services);
  RecordingHost standard;
  // Requests that ask for the older window go to the older host; all others go to the standard
  // one.
  ResultWindowsByOldVio windows(standard, older);
  struct Case {
    const char* name;
    bool test;
    int button;
    int answer;
    const char* gradeAfter;  // of the caller's finding
  } cases[] = {
      {"button 1 confirms", false, CVioDlg::kOkId, check::ResultWindowHost::kConfirmed, "A"},
      {"button 2 cancels", false, CVioDlg::kCancelId, CVioDlg::IDCANCEL, "D"},
      {"a test check cannot confirm", true, CVioDlg::kOkId, CVioDlg::IDCANCEL, "D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_caller.list.RemoveAll();
    Add({.grade = "D", .type = "L"});
    check::ResultWindowRequest request;
    request.results = &m_caller;
    request.olderWindow = true;
    request.classCode = 4;
    request.test = c.test;
    request.infectiousDisease = true;
    request.residentNo = u"8001011234567";
    // What the window shows once its modal loop runs, then the user's button.
    std::u16string buttonText, kind;
    bool buttonShown = false;
    // Runs once the modal loop is turning, reading what the shown window displays before pressing
    // its button.
    QTimer::singleShot(0, [&] {
      CVioDlg* shown = g_pCurVioDlg;
      if (shown == nullptr)
        return;
      auto* ok = qobject_cast<QPushButton*>(shown->Control(CVioDlg::kOkId));
      buttonText = FromQString(ok->text());
      buttonShown = ok->isVisible();
      kind = shown->List()->GetItemInfo(0, 2).text;
      // A hidden button 1 is the same command as Enter outside the reason edit.
      if (c.button == CVioDlg::kOkId)
        shown->OnOK();
      else
        qobject_cast<QPushButton*>(shown->Control(c.button))->click();
    });
    EXPECT_EQ(windows.ShowModal(request), c.answer);
    EXPECT_EQ(buttonText, u"확인");
    EXPECT_EQ(buttonShown, !c.test);
    EXPECT_EQ(kind, u"판매약품");
    // A confirm returns grade D as A with no reason. A cancel, or a test check that cannot
    // confirm, leaves it D.
    EXPECT_EQ(Caller(0)->check.EXM_RST_GRD, c.gradeAfter);
    EXPECT_EQ(g_pCurVioDlg, nullptr);
    EXPECT_FALSE(m_worker.running);
  }
  // None of the older-window requests reached the standard host.
  EXPECT_EQ(standard.shown, 0);
  check::ResultWindowRequest plain;
  plain.results = &m_caller;
  // A request that does not ask for the older window goes to the standard host and returns its 7.
  EXPECT_EQ(windows.ShowModal(plain), 7);
  EXPECT_EQ(standard.shown, 1);
}

}  // namespace
