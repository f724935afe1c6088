// The reason library offscreen over a temporary main database: registering and modifying with their
// refusals, suggestions while typing and the keys of the reason edit, the recent combo, the trims at
// opening, the owner's reload as the dialog closes, and SaveRecentReason without a window.
#include "dialogs/reasons/ReasonRecordDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "core/reasons/ReasonInfo.h"
#include "core/reasons/RecentReasonBook.h"
#include "dialogs/install/ReasonLibraryWindows.h"
#include "dialogs/reasons/ReasonGrid.h"
#include "tests/dialogs/ReasonFixture.h"
#include "tests/support/fixtures/HeldStore.h"
#include "tests/ui/support/Composing.h"
#include "ui/messages/QtText.h"
#include "ui/popups/AutoCompleteDlg.h"

using dialogs::CReasonRecordDlg;

namespace {

// Counts each ReloadReasonLists call and runs onReload inside it, so a test can see what else is
// true at the moment the owner is told to reload.
class CountingOwner : public results::ReasonListOwner {
 public:
  // The count goes up before the hook runs, so onReload already sees this call counted.
  void ReloadReasonLists() override {
    ++reloads;
    if (onReload)
      onReload();
  }
  int reloads = 0;
  // Empty unless a test sets it; the check in ReloadReasonLists makes the hook optional.
  std::function<void()> onReload;
};

// Type replaces the whole edit text at once rather than sending keys, while Key sends a real key
// press and release to the edit, so Enter, Up and Down handling is exercised only through Key.
class ReasonRecordDlgTest : public tvxtest::ReasonFixture {
 protected:
  // A dialog opened as DoModal opens it, but shown without its modal loop.
  std::unique_ptr<CReasonRecordDlg> Open() {
    auto dialog = std::make_unique<CReasonRecordDlg>();
    // OnInitDialog runs before show, so everything the dialog does at opening has happened when
    // Open returns; the returned pointer owns the dialog and destroys it at the end of the test.
    dialog->OnInitDialog();
    dialog->show();
    return dialog;
  }

  static void Type(CReasonRecordDlg& dialog, const std::u16string& text) {
    dialog.ReasonEdit()->setPlainText(ui::ToQString(text));
  }
  static std::u16string EditText(CReasonRecordDlg& dialog) {
    return ui::FromQString(dialog.ReasonEdit()->toPlainText());
  }
  static void Click(CReasonRecordDlg& dialog, int id) {
    // qobject_cast gives null when the id is not a push button; ASSERT_NE then leaves only this
    // helper, marking the test failed with the id in the message.
    auto* button = qobject_cast<QPushButton*>(dialog.Control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  static void Key(CReasonRecordDlg& dialog, Qt::Key key) { QTest::keyClick(dialog.ReasonEdit(), key); }
};

// One register click must trim the text, store it in the registered list and with a recent time,
// add the grid row and clear the edit, all without any message.
TEST_F(ReasonRecordDlgTest, RegisteringStoresTheTrimmedTextInBothTablesAndEmptiesTheEdit) {
  auto dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("사유관리"));
  Type(*dialog, u"  환자 상태 확인 후 처방  ");
  Click(*dialog, CReasonRecordDlg::kRegisterId);
  EXPECT_TRUE(m_sink.shown.empty());
  EXPECT_EQ(RegisteredTexts(), std::vector<std::u16string>{u"환자 상태 확인 후 처방"});
  ASSERT_EQ(dialog->Grid()->RowCount(), 1);
  // Column 1 holds the text; column 0 is the check box, as the double-click test shows.
  EXPECT_EQ(dialog->Grid()->item(0, 1)->text(), QStringLiteral("환자 상태 확인 후 처방"));
  EXPECT_FALSE(RecentTime(u"환자 상태 확인 후 처방").empty());
  EXPECT_TRUE(EditText(*dialog).empty());
  // From then on it is offered among the suggestions.
  Type(*dialog, u"환자");
  EXPECT_TRUE(dialog->AutoComplete()->isVisible());
  EXPECT_EQ(dialog->AutoComplete()->GetText(0), u"환자 상태 확인 후 처방");
}

// Each case rebuilds the registered table with `registered` rows named by their 1-based index, so
// the duplicate case with 3 rows collides with the second one.
TEST_F(ReasonRecordDlgTest, RegisteringRefusesWithTheTextKeptAndNoRowAdded) {
  struct Case {
    const char* name;
    int registered;  // rows stored before
    std::u16string text;
    std::u16string message;
  } cases[] = {
      {"blanks", 0, u"   \t ", u"입력이 없습니다."},
      {"201 characters", 0, std::u16string(201, u'가'), u"200자 초과는 등록할수 없습니다. (201)"},
      {"21st row", 20, u"스물한번째 사유", u"20개 이상은 등록할수 없습니다."},
      {"digits only", 0, u"12345", u"입력이 사유등록에 부적합 합니다."},
      {"lone jamo", 0, u"ㅋㅋ", u"입력이 사유등록에 부적합 합니다."},
      {"duplicate", 3, u"사유 2", u"이미 등록된 사유입니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::CppSQLite3DB db;
    db.open(m_path);
    // Dropping DUR_AC2 and running CreateRegisteredReasonTable makes each case start with only the
    // rows it registers below.
    db.execDML("DROP TABLE IF EXISTS DUR_AC2");
    core::CreateRegisteredReasonTable(m_path);
    for (int i = 1; i <= c.registered; ++i)
      Register({u"사유 " + plat::Utf8ToUtf16(std::to_string(i))});
    // Clears the previous case's messages so the size check counts only this case's refusal.
    m_sink.shown.clear();
    auto dialog = Open();
    Type(*dialog, c.text);
    Click(*dialog, CReasonRecordDlg::kRegisterId);
    ASSERT_EQ(m_sink.shown.size(), 1u);
    EXPECT_EQ(m_sink.shown[0].text, c.message);
    EXPECT_EQ(m_sink.shown[0].flags, ui::MB_OK);
    // A refused text stays in the edit, and the row count is unchanged in both the store and the
    // grid.
    EXPECT_EQ(EditText(*dialog), c.text);
    EXPECT_EQ(static_cast<int>(Registered().size()), c.registered);
    EXPECT_EQ(dialog->Grid()->RowCount(), c.registered);
  }
}

// Another process holds tarvenix.db whole while the user types a reason and saves it with Enter: the
// edit answers within the call's wait (the hold is still on when it is done), no suggestion shows, the
// user is told once, and the reason is stored at the next chance once the store is free.
TEST_F(ReasonRecordDlgTest, AHeldStoreNeverHoldsTheReasonEdit) {
  // With one stored recent reason, the prefix typed below would match if the store answered.
  StoreRecent({u"환자 요청으로 처방"});
  auto dialog = Open();
  const tvxtest::ShortCallWait wait;
  {
    // ReleasedByBound staying false below shows the hold was still on when the edit finished, that
    // is, the edit did not wait for the store.
    tvxtest::HeldStore held(m_path, tvxtest::HeldStore::kWhole, tvxtest::HeldStore::kBound);
    ASSERT_TRUE(held.Started()) << held.Failure();
    Type(*dialog, u"환자");
    // The store cannot be read while held, so no suggestion appears.
    EXPECT_FALSE(dialog->AutoComplete()->isVisible());
    Key(*dialog, Qt::Key_Return);
    // Lets the dialog show the notice it queues after Enter.
    QApplication::processEvents();  // what the dialog says after the key
    EXPECT_FALSE(held.ReleasedByBound()) << "the reason edit waited for the store";
    ASSERT_EQ(m_sink.shown.size(), 1u);
    EXPECT_EQ(m_sink.shown[0].text, core::kRecentReasonsUnansweredNotice);
  }
  // The hold ends with the block above; typing again reaches the store, shows suggestions, and by
  // then the reason kept during the hold has been stored.
  Type(*dialog, u"환");
  EXPECT_TRUE(dialog->AutoComplete()->isVisible());
  EXPECT_FALSE(RecentTime(u"환자").empty()) << "the kept reason was stored at the next chance";
  QApplication::processEvents();
  // A second event pass adds no second notice.
  EXPECT_EQ(m_sink.shown.size(), 1u) << "told once";
}

// Modify stays disabled and the number edit hidden until a row's text is double-clicked.
TEST_F(ReasonRecordDlgTest, ModifyingTakesADoubleClickedRowAndRefusesAnEmptyOrLongText) {
  Register({u"첫째 사유", u"둘째 사유", u"셋째 사유"});
  auto dialog = Open();
  QWidget* modify = dialog->Control(CReasonRecordDlg::kModifyId);
  QWidget* registerButton = dialog->Control(CReasonRecordDlg::kRegisterId);
  auto* number = qobject_cast<QLineEdit*>(dialog->Control(CReasonRecordDlg::kNumberEditId));
  EXPECT_FALSE(modify->isEnabled());
  EXPECT_FALSE(number->isVisible());

  // A double click on a check box does nothing; on a text it goes into the edit.
  emit dialog->Grid()->cellDoubleClicked(1, 0);
  EXPECT_TRUE(EditText(*dialog).empty());
  // The number shows the 1-based row, 2 for row 1; choosing a row enables Modify and disables
  // Register.
  emit dialog->Grid()->cellDoubleClicked(1, 1);
  EXPECT_EQ(EditText(*dialog), u"둘째 사유");
  EXPECT_EQ(number->text(), QStringLiteral("2"));
  EXPECT_TRUE(modify->isEnabled());
  EXPECT_FALSE(registerButton->isEnabled());

  Type(*dialog, u"");
  Click(*dialog, CReasonRecordDlg::kModifyId);
  Type(*dialog, std::u16string(201, u'나'));
  Click(*dialog, CReasonRecordDlg::kModifyId);
  // Modify's refusal texts differ from registering's, and after both refusals the stored list is
  // unchanged and Modify is still enabled.
  EXPECT_EQ(m_sink.Texts(),
            (std::vector<std::u16string>{u"입력이 없습니다", u"200자 초과할수 없습니다. (201)"}));
  EXPECT_EQ(RegisteredTexts(), (std::vector<std::u16string>{u"첫째 사유", u"둘째 사유", u"셋째 사유"}));
  EXPECT_TRUE(modify->isEnabled());

  // Not trimmed nor judged, unlike registering.
  Type(*dialog, u" 2번 사유 ");
  Click(*dialog, CReasonRecordDlg::kModifyId);
  EXPECT_EQ(RegisteredTexts(), (std::vector<std::u16string>{u"첫째 사유", u" 2번 사유 ", u"셋째 사유"}));
  EXPECT_EQ(dialog->Grid()->item(1, 1)->text(), QStringLiteral(" 2번 사유 "));
  EXPECT_TRUE(EditText(*dialog).empty());
  EXPECT_TRUE(number->text().isEmpty());
  EXPECT_FALSE(modify->isEnabled());
  EXPECT_TRUE(registerButton->isEnabled());
}

// Modify targets the row B chosen by double click, not its position, so moving rows with Up or
// Down or deleting A still changes B; once B is deleted, the change is refused and the text stays
// in the edit.
TEST_F(ReasonRecordDlgTest, ModifyingKeepsTheRowItWasChosenForWhateverMovedOrWent) {
  struct Case {
    const char* what;
    int tick;                            // the row ticked after the double click on B (row 1)
    int button;                          // then pressed
    std::vector<std::u16string> stored;  // afterwards, in the user's order
    bool refused;                        // B went: the user is told and nothing is stored
  } cases[] = {
      {"C moved above B", 2, CReasonRecordDlg::kUpId, {u"A 사유", u"C 사유", u"새 사유"}, false},
      {"B moved below C", 1, CReasonRecordDlg::kDownId, {u"A 사유", u"C 사유", u"새 사유"}, false},
      {"A deleted", 0, CReasonRecordDlg::kDeleteId, {u"새 사유", u"C 사유"}, false},
      {"B deleted", 1, CReasonRecordDlg::kDeleteId, {u"A 사유", u"C 사유"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::CppSQLite3DB db;
    db.open(m_path);
    db.execDML("DROP TABLE IF EXISTS DUR_AC2");
    Register({u"A 사유", u"B 사유", u"C 사유"});
    m_sink.shown.clear();
    auto dialog = Open();
    emit dialog->Grid()->cellDoubleClicked(1, 1);
    ASSERT_EQ(EditText(*dialog), u"B 사유");
    // Ticking a row's check box in column 0 picks the row the next button acts on.
    dialog->Grid()->item(c.tick, 0)->setCheckState(Qt::Checked);
    Click(*dialog, c.button);
    Type(*dialog, u"새 사유");
    Click(*dialog, CReasonRecordDlg::kModifyId);
    EXPECT_EQ(RegisteredTexts(), c.stored);
    EXPECT_EQ(m_sink.shown.size(), c.refused ? 1u : 0u);
    // After a refusal the text remains so it can still be registered.
    EXPECT_EQ(EditText(*dialog), c.refused ? u"새 사유" : u"") << "a refused change stays to be registered";
    EXPECT_FALSE(dialog->Control(CReasonRecordDlg::kModifyId)->isEnabled());
    EXPECT_TRUE(dialog->Control(CReasonRecordDlg::kRegisterId)->isEnabled());
  }
}

TEST_F(ReasonRecordDlgTest, EnterCommitsTheSyllableTheInputMethodIsComposing) {
  auto dialog = Open();
  // Leaves a syllable still being composed by the input method; Enter must commit it first, so the
  // full text is saved and the partial one never reaches the recent table.
  tvxtest::CommitThenCompose(dialog->ReasonEdit(), QStringLiteral("환자 요"), QStringLiteral("청"));
  ASSERT_EQ(EditText(*dialog), u"환자 요") << "the syllable is still being composed";
  Key(*dialog, Qt::Key_Return);
  EXPECT_EQ(dialog->Reason(), u"환자 요청");
  EXPECT_FALSE(RecentTime(u"환자 요청").empty());
  EXPECT_TRUE(RecentTime(u"환자 요").empty());
  EXPECT_EQ(EditText(*dialog), u"환자 요청") << "the edit shows what was saved";
}

TEST_F(ReasonRecordDlgTest, EnterSavesTheTypedTextAsRecentAndKeepsTheDialogOpen) {
  auto dialog = Open();
  // Enter on an empty edit stores no recent row.
  Key(*dialog, Qt::Key_Return);
  EXPECT_EQ(Count("DUR_AC"), 0) << "an empty edit saves nothing";
  Type(*dialog, u"보호자 요청");
  Key(*dialog, Qt::Key_Return);
  EXPECT_FALSE(RecentTime(u"보호자 요청").empty());
  EXPECT_EQ(dialog->Reason(), u"보호자 요청");
  EXPECT_TRUE(dialog->isVisible());
  // Enter saves without inserting a line break or closing the dialog.
  EXPECT_EQ(EditText(*dialog), u"보호자 요청") << "Enter never reaches the edit";
  EXPECT_TRUE(m_sink.shown.empty());
}

// Seven of the eight recent texts match; the popup is 69 px high, as wide as the edit, placed at
// the edit's bottom-left in screen coordinates, and holds all seven with nothing selected.
TEST_F(ReasonRecordDlgTest, SevenMatchesShowAFiveRowPopUpUnderTheEditHoldingAllSeven) {
  StoreRecent({u"환자1 요청", u"환자2 요청", u"환자3 요청", u"환자4 요청", u"환자5 요청", u"환자6 요청",
               u"환자7 요청", u"보호자 요청"});
  auto dialog = Open();
  Type(*dialog, u"환자");
  ui::CAutoCompleteDlg* popup = dialog->AutoComplete();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->height(), 69);
  EXPECT_EQ(popup->width(), dialog->ReasonEdit()->width());
  EXPECT_EQ(popup->pos(), dialog->ReasonEdit()->mapToGlobal(QPoint(0, dialog->ReasonEdit()->height())));
  EXPECT_EQ(popup->List()->geometry(), QRect(0, 0, popup->width(), 69));
  ASSERT_EQ(popup->GetCount(), 7);
  // The last stored text is the newest, so it comes first.
  EXPECT_EQ(popup->GetText(0), u"환자7 요청") << "newest first";
  EXPECT_EQ(popup->GetCurSel(), -1);
  // No match hides it; an empty edit too.
  Type(*dialog, u"없는 사유");
  EXPECT_FALSE(popup->isVisible());
  Type(*dialog, u"환");
  EXPECT_TRUE(popup->isVisible());
  Type(*dialog, u"");
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(popup->GetCount(), 0);
}

// Up with no selection goes to the last row, walks to 0, then -1 brings back the typed text; Down
// mirrors that order, and each step leaves the popup shown with the caret at the end of the text.
TEST_F(ReasonRecordDlgTest, UpAndDownWalkThreeSuggestionsAndBringTheTypedTextBack) {
  StoreRecent({u"가나 셋", u"가나 둘", u"가나 하나"});
  auto dialog = Open();
  Type(*dialog, u"가나");
  ui::CAutoCompleteDlg* popup = dialog->AutoComplete();
  ASSERT_EQ(popup->GetCount(), 3);
  struct Step {
    Qt::Key key;
    int selection;
    std::u16string text;
  } steps[] = {
      {Qt::Key_Up, 2, u"가나 셋"},   {Qt::Key_Up, 1, u"가나 둘"},     {Qt::Key_Up, 0, u"가나 하나"},
      {Qt::Key_Up, -1, u"가나"},     {Qt::Key_Down, 0, u"가나 하나"}, {Qt::Key_Down, 1, u"가나 둘"},
      {Qt::Key_Down, 2, u"가나 셋"}, {Qt::Key_Down, -1, u"가나"},
  };
  for (const Step& step : steps) {
    Key(*dialog, step.key);
    EXPECT_EQ(popup->GetCurSel(), step.selection);
    EXPECT_EQ(EditText(*dialog), step.text);
    EXPECT_TRUE(popup->isVisible()) << "walking is not typing";
    EXPECT_EQ(dialog->ReasonEdit()->textCursor().position(), static_cast<int>(step.text.size()));
  }
  // A row chosen by hovering counts as the selection.
  popup->SetCurSel(1);
  Key(*dialog, Qt::Key_Down);
  EXPECT_EQ(popup->GetCurSel(), 2);
}

TEST_F(ReasonRecordDlgTest, UpAndDownNeverMoveTheCaretWhileThePopUpIsHidden) {
  auto dialog = Open();
  Type(*dialog, u"첫 줄\n둘째 줄");
  QTextCursor caret = dialog->ReasonEdit()->textCursor();
  // Position 7 is on the second line, so a normal Up would move the caret; with the popup hidden
  // neither key moves it.
  caret.setPosition(7);
  dialog->ReasonEdit()->setTextCursor(caret);
  ASSERT_FALSE(dialog->AutoComplete()->isVisible());
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down})
    Key(*dialog, key);
  EXPECT_EQ(dialog->ReasonEdit()->textCursor().position(), 7);
}

TEST_F(ReasonRecordDlgTest, APickInThePopUpFillsTheEditAndSavesIt) {
  StoreRecent({u"처방의 판단", u"처방 유지"});
  // The time is taken first to show that picking the text below leaves its stored time unchanged.
  const std::string before = RecentTime(u"처방의 판단");
  auto dialog = Open();
  Type(*dialog, u"처방");
  ui::CAutoCompleteDlg* popup = dialog->AutoComplete();
  ASSERT_EQ(popup->GetCount(), 2);
  // Row 1 is the older text, since the newest comes first.
  const QRect row = popup->List()->visualItemRect(popup->List()->item(1));
  QTest::mouseClick(popup->List()->viewport(), Qt::LeftButton, {}, row.center());
  QApplication::processEvents();
  EXPECT_EQ(EditText(*dialog), u"처방의 판단");
  EXPECT_EQ(dialog->Reason(), u"처방의 판단");
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(RecentTime(u"처방의 판단"), before) << "the library keeps a saved text's time";
}

// Twenty-two texts with trailing blanks plus one blank-only text, stored in that order; the newest
// 20 are the blank one and texts 22 down to 4, and dropping the blank one after trimming leaves
// 19.
TEST_F(ReasonRecordDlgTest, TheRecentComboHoldsTheTwentyNewestTrimmedAndAPickFillsTheEdit) {
  std::vector<std::u16string> texts;
  for (int i = 1; i <= 22; ++i)
    texts.push_back(u"최근 " + plat::Utf8ToUtf16(std::to_string(i)) + u"  ");
  texts.push_back(u"   ");
  StoreRecent(texts);
  auto dialog = Open();
  auto* combo = qobject_cast<QComboBox*>(dialog->Control(CReasonRecordDlg::kRecentId));
  ASSERT_EQ(combo->count(), 19) << "20 newest, less the one that is blank once trimmed";
  EXPECT_EQ(combo->itemText(0), QStringLiteral("최근 22"));
  EXPECT_EQ(combo->itemText(18), QStringLiteral("최근 4"));
  // Index 2 is text 20, after 22 and 21; the change also runs the suggestion step, so the popup
  // shows.
  emit combo->activated(2);
  EXPECT_EQ(EditText(*dialog), u"최근 20");
  EXPECT_TRUE(dialog->AutoComplete()->isVisible()) << "the change runs the suggestion step";
}

// 650 recent rows are cut to 500 by removing the oldest, and 101 stored reasons lose 50; 500 and
// 100 are left as they are.
TEST_F(ReasonRecordDlgTest, OpeningTrimsTheRecentReasonsTo500AndTheStoredReasonsBy50) {
  struct Case {
    int recent, stored;
    int recentAfter, storedAfter;
  } cases[] = {{650, 101, 500, 51}, {500, 100, 500, 100}};
  for (const Case& c : cases) {
    core::CppSQLite3DB db;
    db.open(m_path);
    db.execDML("DROP TABLE IF EXISTS DUR_AC");
    db.execDML("DROP TABLE IF EXISTS DUR_RSTREASON");
    core::CreateRecentReasonTable(m_path);
    db.execDML("BEGIN");
    for (int i = 0; i < c.recent; ++i)
      db.execDML("INSERT INTO DUR_AC VALUES(?, ?)",
                 {"사유" + std::to_string(i), plat::FormatC("2024-01-01 00:%02d:%02d", i / 60 % 60, i % 60)});
    db.execDML("COMMIT");
    core::CreateRstReasonTable(m_path);
    db.execDML("BEGIN");
    for (int i = 0; i < c.stored; ++i)
      db.execDML("INSERT INTO DUR_RSTREASON(PAT_JUMIN_NO, RS_NO, RS_TXT) VALUES('x', ?, '사유')",
                 {plat::FormatC("2024010100%04d", i)});
    db.execDML("COMMIT");
    auto dialog = Open();
    EXPECT_EQ(Count("DUR_AC"), c.recentAfter) << c.recent;
    EXPECT_EQ(Count("DUR_RSTREASON"), c.storedAfter) << c.stored;
    EXPECT_TRUE(RecentTime(u"사유0").empty() == (c.recent > 500)) << "the oldest go";
  }
}

// Each way of closing must call the owner's reload exactly once, and before DoModal returns;
// onReload records whether `returned` was already set at that moment.
TEST_F(ReasonRecordDlgTest, ClosingCallsTheOwnersReloadOnceBeforeTheModalLoopReturns) {
  using Close = std::function<void(CReasonRecordDlg&)>;
  const std::pair<const char*, Close> closes[] = {
      {"닫기",
       [](CReasonRecordDlg& d) {
         qobject_cast<QPushButton*>(d.Control(CReasonRecordDlg::kCloseId))->click();
       }},
      {"Escape",
       [](CReasonRecordDlg& d) {
         QTest::keyClick(&d, Qt::Key_Escape);
       }},
      {"close box",
       [](CReasonRecordDlg& d) {
         d.close();
       }},
  };
  for (const auto& [name, close] : closes) {
    CountingOwner owner;
    bool returned = false;
    // Starts true so a reload that never comes also fails the check below.
    bool returnedAtReload = true;
    owner.onReload = [&] {
      returnedAtReload = returned;
    };
    CReasonRecordDlg dialog;
    dialog.m_pOwner = &owner;
    // A zero timer runs once the modal loop is spinning; the extra close must not add a second
    // reload.
    QTimer::singleShot(0, [&dialog, close = close] {
      close(dialog);
      dialog.close();  // a second close after the first changes nothing
    });
    dialog.DoModal();
    returned = true;
    EXPECT_EQ(owner.reloads, 1) << name;
    EXPECT_FALSE(returnedAtReload) << name;
  }
}

// The host opens the dialog modally; the timer closes whichever modal widget is active, and the
// owner is told once.
TEST_F(ReasonRecordDlgTest, TheResultWindowsHostRunsTheLibraryForItsOwner) {
  CountingOwner owner;
  dialogs::ReasonLibraryWindows host;
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CReasonRecordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->close();
  });
  host.RunReasonLibrary(&owner);
  EXPECT_EQ(owner.reloads, 1);
  // Without an owner nothing is told.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  // With no owner, the only check is that the call returns once the dialog is closed.
  host.RunReasonLibrary(nullptr);
}

// SaveRecentReason returns 1 for empty text without storing it and 0 otherwise; an existing text
// keeps its time, a text with an apostrophe is stored, a dropped table is created again, and no
// message or window appears.
TEST_F(ReasonRecordDlgTest, SaveRecentReasonWorksWithoutAWindow) {
  StoreRecent({u"이미 저장된 사유"});
  const std::string stored = RecentTime(u"이미 저장된 사유");
  CReasonRecordDlg dialog;
  EXPECT_EQ(dialog.SaveRecentReason(u""), 1);
  EXPECT_EQ(Count("DUR_AC"), 1);
  EXPECT_EQ(dialog.SaveRecentReason(u"이미 저장된 사유"), 0);
  EXPECT_EQ(RecentTime(u"이미 저장된 사유"), stored);
  EXPECT_EQ(dialog.SaveRecentReason(u"새 사유's"), 0);
  EXPECT_FALSE(RecentTime(u"새 사유's").empty());
  // A missing table is made again.
  core::CppSQLite3DB db;
  db.open(m_path);
  db.execDML("DROP TABLE DUR_AC");
  EXPECT_EQ(dialog.SaveRecentReason(u"다시"), 0);
  EXPECT_FALSE(RecentTime(u"다시").empty());
  EXPECT_TRUE(m_sink.shown.empty());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ReasonRecordDlgTest, ResizingGrowsTheGridAndMovesTheButtonsWithinItsTrackingSizes) {
  auto dialog = Open();
  EXPECT_EQ(dialog->minimumSize(), QSize(785, 500));
  EXPECT_EQ(dialog->maximumSize(), QSize(2400, 1200));
  const QRect grid = dialog->Grid()->geometry();
  const QRect close = dialog->Control(CReasonRecordDlg::kCloseId)->geometry();
  const QRect reg = dialog->Control(CReasonRecordDlg::kRegisterId)->geometry();
  const QRect hint = dialog->Control(CReasonRecordDlg::kHintId)->geometry();
  const QRect up = dialog->Control(CReasonRecordDlg::kUpId)->geometry();
  // Growing by 100 by 40: the grid grows both ways, Close moves both ways, Register moves right
  // only, the hint moves down only and Up stays put.
  dialog->resize(dialog->width() + 100, dialog->height() + 40);
  EXPECT_EQ(dialog->Grid()->geometry(), grid.adjusted(0, 0, 100, 40));
  EXPECT_EQ(dialog->Control(CReasonRecordDlg::kCloseId)->geometry(), close.translated(100, 40));
  EXPECT_EQ(dialog->Control(CReasonRecordDlg::kRegisterId)->geometry(), reg.translated(100, 0));
  EXPECT_EQ(dialog->Control(CReasonRecordDlg::kHintId)->geometry(), hint.translated(0, 40));
  EXPECT_EQ(dialog->Control(CReasonRecordDlg::kUpId)->geometry(), up);
  // The edit's right edge stays 15 px inside the dialog's right edge.
  EXPECT_EQ(dialog->ReasonEdit()->geometry().right() + 1, dialog->width() - 15);
  // The grid's text column follows, and the next grid starts with it.
  EXPECT_EQ(dialogs::SharedReasonGridWidths().text, dialog->Grid()->contentsRect().width() - 50);
}

}  // namespace
