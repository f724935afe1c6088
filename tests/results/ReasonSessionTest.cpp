// The reason rules of both result windows, driven through ReasonSession over real databases (the
// reference database's TBDUD201 and the main database's reason stores) with a scripted prompt and
// message sink in place of the user.
#include "results/rules/OlderReasonSession.h"
#include "results/rules/StdReasonSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonInfo.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultWindowFlavour.h"
#include "tests/results/support/Cp949Text.h"
#include "tests/results/support/ScriptedPrompt.h"
#include "tests/results/support/TestFinding.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"

using namespace results;
using check::C점검결과;
using resultstest::Cp;
using resultstest::Finding;
using resultstest::ScriptedPrompt;
using resultstest::Wd;

namespace {

// Most tests run their body once for each entry of kFlavours, standard first, so each rule is
// checked against both StdReasonSession and OlderReasonSession; SCOPED_TRACE then names the
// flavour of a failing pass.
constexpr ResultWindowFlavour kStandard = ResultWindowFlavour::kStandard;
constexpr ResultWindowFlavour kOlder = ResultWindowFlavour::kOlder;
constexpr ResultWindowFlavour kFlavours[] = {kStandard, kOlder};

// Label for SCOPED_TRACE and failure messages; every value other than kStandard is printed as
// "older".
const char* Name(ResultWindowFlavour f) {
  return f == kStandard ? "standard" : "older";
}

// The tests expect ApplyReason to put a text like this to the prompt; answer 1 clears it for
// correction, answer 2 keeps it under code "U", answer 0 keeps it under "T".
constexpr char16_t kJamo[] = u"ㄱㄴ";  // two lone jamo: meaningless
constexpr char16_t kGood[] = u"환자 상태 확인 후 처방";
// Besides ASCII blanks this holds a tab and U+3000, so a rule that only trimmed ASCII spaces would
// let it through; the tests expect kTextMissing for it and no code or text on confirmation.
constexpr char16_t kBlanks[] = u" \t\u3000  ";  // blanks, a tab and the ideographic space: no reason

// Each test builds findings into m_caller with Add, opens a session over them with Open, acts
// through the flavour's calls, and reads the session's copies (Code, Text) or, after Confirm, the
// caller's list (Caller). The prompt, the message boxes and the clock are fakes the tests script
// or read.
class ReasonSessionTest : public ::testing::Test {
 protected:
  // The reference table TBDUD201 gets one row per code, all at group level '3', with the text "사유
  // " plus the code; these are the texts the later tests expect for listed codes, such as the
  // combo entry "R:사유 R" or the text "사유 R" that code R writes.
  void SetUp() override {
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    core::g_durLogger.SetSink(m_logSink);
    core::CppSQLite3DB ref;
    ref.open(core::g_cfgDur->m_strRefDbPathUtf8);
    ref.execDML("CREATE TABLE TBDUD201(GRP_LVL, CZ_ITEM_CD, TXT)");
    for (const char* code : {"A", "B", "C", "D", "E", "R", "T"})
      ref.execDML("INSERT INTO TBDUD201 VALUES('3', ?, ?)", {code, std::string("사유 ") + code});
  }
  // The session is destroyed before the logger loses its sink, so anything it logs while being
  // torn down still lands in m_logSink.
  void TearDown() override {
    m_session.reset();
    core::g_durLogger.SetSink(nullptr);
  }

  // RESULT_NO "9" marks the caller's original: the tests expect Confirm to hand back copies whose
  // RESULT_NO is empty, while a refused or cancelled window leaves the "9", so a test can tell the
  // two apart.
  void Add(const Finding& f) {
    std::unique_ptr<C점검결과> r = resultstest::MakeFinding(f);
    r->RESULT_NO = "9";
    m_caller.list.AddTail(std::move(r));
  }

  // Opening replaces any earlier session, since the unique_ptr assignment destroys it first.
  // prscClass defaults to 3; the code R tests show its box visible with 1 and hidden with 3. The
  // two patient values are the ones Store and DeleteRstReasonByPatient use, so previously stored
  // reasons match this session.
  ReasonSession& Open(ResultWindowFlavour flavour, int prscClass = 3, bool noReasons = false) {
    ReasonSession::Services services;
    services.prompt = &m_prompt;
    services.clock = &m_clock;
    ReasonSessionInputs inputs{&m_caller, prscClass, noReasons, u"8001011234567", u"123456"};
    if (flavour == kStandard)
      m_session = std::make_unique<StdReasonSession>(std::move(inputs), services);
    else
      m_session = std::make_unique<OlderReasonSession>(std::move(inputs), services);
    m_session->Open();
    // The older session acts on its selected row, and the tests' later calls on row 0
    // (ReasonCodeChanged, SetEditText, ApplyReason) need that row selected right after opening.
    if (flavour == kOlder)
      Older().SelectFirstRow();
    return *m_session;
  }

  // The standard grid's worker: row `row` offers these codes (then "Text입력").
  void Offer(int row, std::vector<ReasonCodeItem> items) {
    // The row is copied out, changed and stored back with StoreRow; the text entry item is
    // appended last, which is where Type and the tests expect to find it.
    ResultRow r = m_session->CopyRow(row);
    items.push_back({kTextEntryItem, {}});
    r.reasonCodes = std::move(items);
    r.reasonTextEditable = r.reasonCodeSelectable = 1;
    m_session->StoreRow(row, r);
    // A row still without a code takes "T", the text entry; AnUntouchedGradeDFindingIsSentAsA
    // shows such a "T" without text still goes back as grade "A" with no code. Std() makes this
    // helper standard-only.
    if (m_session->FindResult(row)->check.RS_CD.empty())
      m_session->FindResult(row)->check.RS_CD = "T";
    Std().RedrawReasonCells(row);
  }
  // D and E match the codes the older combo offers, so after this both flavours give the same
  // choices and index 2 of the older combo lines up with the text entry here.
  void OfferEveryRow() {
    for (int i = 0; i < m_session->RowCount(); ++i)
      Offer(i, {{u"D", u"사유 D"}, {u"E", u"사유 E"}});
  }

  // Two like findings of grade "B", the standard window's rows offering their codes.
  void OpenWithALikeRow(ResultWindowFlavour flavour) {
    // The two findings are identical, so the second counts as a like row of the first and should
    // take whatever reason is applied to row 0; the standard rows are also given their codes so
    // the text entry can be picked.
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Add({.grade = "B"});
    Open(flavour);
    if (flavour == kStandard)
      OfferEveryRow();
  }

  // Makes `row` current with a typed text, as each window does when the user types.
  void Type(ResultWindowFlavour flavour, int row, const std::u16string& text) {
    // Standard: the row becomes current without the flag RowChanged takes as its second argument,
    // then the current reason is set under code "T". Older: the row is selected, the last combo
    // item (the text entry) is picked and the edit gets the text.
    if (flavour == kStandard) {
      Std().RowChanged(row, false);
      Std().SetCurrentReason(u"T", text);
    } else {
      Older().SelectResult(row);
      // The last combo item is the text entry in each combo these tests show, including the
      // shortened one code R leaves, so size minus one always picks it.
      Older().ReasonCodeChanged(static_cast<int>(m_session->Controls().comboItems.size()) - 1);
      Older().SetEditText(text);
    }
  }

  // A text typed into the standard grid's reason cell: the grid stores it in the finding and the cell.
  void TypeInGrid(int row, const std::u16string& text) {
    // Only the finding and the cell change here; nothing judges the text until the test calls
    // ReasonEdited, ApplyReason, Confirm or a batch click, which is how tests set up a grid state
    // before the rule under test runs.
    m_session->FindResult(row)->check.RS_TXT = Cp(text);
    Std().SetCell(row, ReasonSession::kTextColumn, text);
  }

  // The open session as the window of its flavour holds it.
  StdReasonSession& Std() { return dynamic_cast<StdReasonSession&>(*m_session); }
  // dynamic_cast on a reference throws std::bad_cast when the open session is of the other
  // flavour, so a flavour-specific call in the wrong branch fails the test instead of acting on
  // the wrong class.
  OlderReasonSession& Older() { return dynamic_cast<OlderReasonSession&>(*m_session); }

  // Code and Text read the session's own copy through FindResult, not the caller's list; after
  // Confirm the caller holds different objects, so checks of what was handed back go through
  // Caller instead.
  std::u16string Code(int row) { return Wd(m_session->FindResult(row)->check.RS_CD); }
  std::u16string Text(int row) { return Wd(m_session->FindResult(row)->check.RS_TXT); }
  // The caller's i-th finding found by position; before Confirm this is the original Add put
  // there, after it the copy the session handed back.
  C점검결과* Caller(int i) { return m_caller.list.GetAt(m_caller.list.FindIndex(i)); }

  // Writes one previously sent reason for the patient values Open uses, through the same store the
  // session reads; each drug's second field is its code with "C" appended, and a return of 0 is
  // taken as success.
  void Store(const std::string& code, const std::u16string& text, const Finding& f = Finding()) {
    ASSERT_EQ(core::InsertRstReason(u"8001011234567", u"123456", Wd(f.drugA), Wd(std::string(f.drugA) + "C"),
                                    Wd(f.drugB), Wd(std::string(f.drugB) + "C"), Wd(f.kind), Wd(code), text,
                                    u"S", core::g_cfgDur->m_strLocalDbPathUtf8),
              0);
  }
  // A missing DUR_RSTREASON table counts as zero rows, so the count can be taken before anything
  // was ever stored.
  int StoredPrevious() {
    core::CppSQLite3DB db;
    db.open(core::g_cfgDur->m_strLocalDbPathUtf8);
    return db.tableExists("DUR_RSTREASON") ? db.execScalar("select count(*) from DUR_RSTREASON") : 0;
  }
  // Counts the drugs written as excluded; a missing DUR_EXP_MDS table again counts as zero.
  int Excluded() {
    core::CppSQLite3DB db;
    db.open(core::g_cfgDur->m_strLocalDbPathUtf8);
    return db.tableExists("DUR_EXP_MDS") ? db.execScalar("select count(*) from DUR_EXP_MDS") : 0;
  }

  // Declared first, so it is built before every other member and torn down after all of them.
  tvxtest::TempHome m_home;
  // Shared with the global logger in SetUp; ReasonTextsNeverReachTheLog reads its entries under
  // its mutex.
  std::shared_ptr<tvxtest::RecordingSink> m_logSink = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::RecordingMessageSink m_messages;
  // Declared after m_messages, so it installs a sink that is already built; message box answers
  // come from m_messages.answers and shown boxes are read from m_messages.shown.
  tvxtest::ScopedMessageSink m_scopedMessages{m_messages};
  // Answers the meaningless-text question from m_prompt.answers in order and records each question
  // in m_prompt.asked.
  ScriptedPrompt m_prompt;
  plat::FakeClock m_clock;
  // The caller's finding list; Confirm replaces its entries with copies, while a session destroyed
  // without confirming leaves them as they were.
  check::C점검결과모음 m_caller;
  // At most one session at a time; Open replaces it and TearDown destroys it.
  std::unique_ptr<ReasonSession> m_session;
};

// Each case types or picks one reason on a single grade-B row and applies it. The flavours differ
// only when a meaningless text is sent: the standard session answers kAppliedAsKeptText and adds
// one "U" item to the row's list, the older one answers kApplied; both store code "U".
TEST_F(ReasonSessionTest, ApplyingATypedOrPickedReason) {
  struct Case {
    const char* what;
    std::u16string code;  // "T" typed, else a listed code
    std::u16string text;
    int answer;  // the prompt's answer, when asked
    int standardResult, olderResult;
    std::u16string rsCd, rsTxt;
    bool asked;
    size_t uItems;  // standard: "U" items in the row's list
  } cases[] = {
      {"good text", u"T", kGood, 0, kApplied, kApplied, u"T", kGood, false, 0},
      {"empty text", u"T", u"", 0, kTextMissing, kTextMissing, u"T", u"", false, 0},
      {"meaningless, correct it", u"T", kJamo, 1, kCorrectText, kCorrectText, u"T", u"", true, 0},
      {"meaningless, send it", u"T", kJamo, 2, kAppliedAsKeptText, kApplied, u"U", kJamo, true, 1},
      {"meaningless, box closed", u"T", kJamo, 0, kApplied, kApplied, u"T", kJamo, true, 0},
      {"digits only, send", u"T", u"1234", 2, kAppliedAsKeptText, kApplied, u"U", u"1234", true, 1},
      {"a listed code", u"D", u"사유 D", 0, kApplied, kApplied, u"D", u"사유 D", false, 0},
  };
  // Every case reopens the session over a fresh single finding, so the prompt answers and "U"
  // items of one case cannot leak into the next.
  for (const ResultWindowFlavour flavour : kFlavours) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(Name(flavour)) + ": " + c.what);
      m_caller.list.RemoveAll();
      Add({.grade = "B"});
      m_prompt.asked.clear();
      m_prompt.answers = {c.answer};
      Open(flavour);
      int result = 0;
      if (flavour == kStandard) {
        OfferEveryRow();
        // The standard row is made current before the reason is set, because SetCurrentReason and
        // ApplyReason act on the current row.
        Std().RowChanged(0, true);
        Std().SetCurrentReason(c.code, c.text);
        result = m_session->ApplyReason();
      } else {
        // Index 2 is the text entry and index 0 is D in the older combo, so a listed code "D"
        // picks 0 and a typed reason picks 2.
        Older().ReasonCodeChanged(c.code == u"T" ? 2 : 0);  // combo: "D:사유 D", "E:사유 E", "Text입력"
        Older().SetEditText(c.text);
        result = m_session->ApplyReason();
      }
      // Worked case "meaningless, correct it": the prompt answers 1, the result is kCorrectText,
      // the code stays "T" and the text is emptied so the user can retype it.
      EXPECT_EQ(result, flavour == kStandard ? c.standardResult : c.olderResult);
      EXPECT_EQ(Code(0), c.rsCd);
      EXPECT_EQ(Text(0), c.rsTxt);
      EXPECT_EQ(m_prompt.asked.size(), c.asked ? 1u : 0u);
      // Counting the "U" items checks the standard list gains exactly one entry for a kept text
      // and none otherwise.
      if (flavour == kStandard) {
        size_t u = 0;
        for (const auto& item : m_session->CopyRow(0).reasonCodes)
          u += item.code == u"U";
        EXPECT_EQ(u, c.uItems);
      }
    }
  }
}

// Two answers are queued yet only one question is expected: once a meaningless text is kept under
// "U", applying it again on the same row is not asked again.
TEST_F(ReasonSessionTest, AKeptTextIsNotAskedAgainAndListedOnce) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Open(flavour);
    if (flavour == kStandard)
      OfferEveryRow();
    m_prompt.asked.clear();
    // A second answer is ready so that a second question, if asked, would not run out of answers
    // and would show up as asked.size() of 2.
    m_prompt.answers = {2, 2};
    Type(flavour, 0, kJamo);
    m_session->ApplyReason();
    // Enter again on the same text.
    if (flavour == kStandard)
      Std().SetCurrentReason(u"T", kJamo);
    m_session->ApplyReason();
    EXPECT_EQ(m_prompt.asked.size(), 1u);
    EXPECT_EQ(Code(0), u"U");
    // Applying under "U" a text already listed under "U" must not add a second "U" item to the
    // row's list.
    if (flavour == kStandard) {
      Std().SetCurrentReason(u"U", kJamo);
      m_session->ApplyReason();
      size_t u = 0;
      for (const auto& item : m_session->CopyRow(0).reasonCodes)
        u += item.code == u"U";
      EXPECT_EQ(u, 1u);
    }
  }
}

// QuotedReasonText keeps a text of up to ten characters whole and cuts a longer one to its first
// ten followed by "..."; with fifteen jamo the quote holds the first ten. Both flavours put this
// quote in the prompt.
TEST_F(ReasonSessionTest, TheQuestionQuotesTenCharacters) {
  EXPECT_EQ(QuotedReasonText(u"0123456789"), u"'0123456789'를 입력하셨습니다.");
  EXPECT_EQ(QuotedReasonText(u"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎㄱ"),
            u"'ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊ...'를 입력하셨습니다.");
  for (const ResultWindowFlavour flavour : kFlavours) {
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Open(flavour);
    m_prompt.asked.clear();
    Type(flavour, 0, u"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎㄱ");
    m_session->ApplyReason();
    ASSERT_EQ(m_prompt.asked.size(), 1u) << Name(flavour);
    EXPECT_EQ(m_prompt.asked[0], u"'ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊ...'를 입력하셨습니다.");
  }
}

// Rows 1 to 5 each differ from row 0 in one way: a like row without reason takes the applied text
// and code "T", a like row with its own text keeps it, and rows of another kind, message or grade
// stay empty.
TEST_F(ReasonSessionTest, AReasonReachesLikeRowsThatHaveNoneYet) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B"});                                      // 0 the row typed in
    Add({.grade = "B"});                                      // 1 like, no reason
    Add({.grade = "B", .code = u"T", .text = u"기존 사유"});  // 2 like, has a text
    Add({.grade = "B", .type = "P"});                         // 3 other kind
    Add({.grade = "B", .message = "다른 내용"});              // 4 other message
    Add({.grade = "D"});                                      // 5 other grade
    Open(flavour);
    if (flavour == kStandard)
      OfferEveryRow();
    Type(flavour, 0, kGood);
    ASSERT_EQ(m_session->ApplyReason(), kApplied);
    const std::u16string expected[] = {kGood, kGood, u"기존 사유", u"", u"", u""};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Text(i), expected[i]) << i;
    EXPECT_EQ(Code(1), u"T");
    // Row 1's grid cell shows the text too, not only its finding.
    EXPECT_EQ(m_session->Cell(1, ReasonSession::kTextColumn), kGood);
  }
}

// A grade-B finding passes with a listed code even without text; with "T" or no code it needs a
// text that is not only blanks. Row 0 is grade A and needs nothing, so each case turns on row 1
// alone.
TEST_F(ReasonSessionTest, ConfirmingNeedsAReasonForEveryGradeBFinding) {
  struct Case {
    const char* what;
    std::u16string code, text;
    bool passes;
  } cases[] = {
      {"listed code, no text", u"A", u"", true},
      {"typed code, no text", u"T", u"", false},
      {"no code, no text", u"", u"", false},
      {"no code, a text", u"", kGood, true},
      {"typed code, only blanks", u"T", kBlanks, false},
      {"no code, only blanks", u"", kBlanks, false},
      {"listed code, only blanks", u"A", kBlanks, true},
  };
  for (const ResultWindowFlavour flavour : kFlavours) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(Name(flavour)) + ": " + c.what);
      m_caller.list.RemoveAll();
      Add({.grade = "A"});
      Add({.grade = "B"});
      m_messages.shown.clear();
      Open(flavour);
      C점검결과* before = Caller(1);
      // The fields are set directly on the session's copy, skipping ApplyReason, so only Confirm's
      // own check decides the outcome.
      m_session->FindResult(1)->check.RS_CD = Cp(c.code);
      m_session->FindResult(1)->check.RS_TXT = Cp(c.text);
      const ConfirmResult result = m_session->Confirm();
      const ReasonSessionEvents events = m_session->TakeEvents();
      if (c.passes) {
        EXPECT_EQ(result, ConfirmResult::kConfirmed);
        // A passing confirmation hands back a fresh copy: its RESULT_NO is empty, unlike the "9"
        // Add put on the original.
        EXPECT_TRUE(Caller(1)->RESULT_NO.empty());  // a new copy
        EXPECT_EQ(Wd(Caller(1)->check.RS_CD), c.code);
        EXPECT_TRUE(m_messages.shown.empty());
      } else {
        // A refusal keeps the window open: the caller keeps the very same object, the session asks
        // to move to row 1, and one message box is shown with its common flag set.
        EXPECT_EQ(result, ConfirmResult::kStay);
        EXPECT_EQ(Caller(1), before);
        EXPECT_EQ(Caller(1)->RESULT_NO, "9");
        EXPECT_EQ(events.moveToRow, 1);
        ASSERT_EQ(m_messages.Texts(), std::vector<std::u16string>{u"사유 입력이 안된 점검항목이 있습니다."});
        EXPECT_TRUE(m_messages.shown[0].common);
      }
    }
  }
}

// Grade D goes back as A or B by whether a reason stands: row 0 has none, so A; row 1 has code A,
// so B; row 2 has a text only, so B; row 3 stays B; row 4 stays A; row 5 has "T" with blanks, so
// A; row 6 has code A with blanks, so B.
TEST_F(ReasonSessionTest, ConfirmingTurnsGradeDIntoAOrBAndHandsBackCopies) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "D"});
    Add({.grade = "D", .code = u"A"});
    Add({.grade = "D", .text = u"text only"});
    Add({.grade = "B", .code = kTextEntryItem, .text = kGood});
    Add({.grade = "A"});
    Add({.grade = "D", .code = u"T", .text = kBlanks});
    Add({.grade = "D", .code = u"A", .text = kBlanks});
    Open(flavour);
    // Row 1's code R flag is set to check that the handed-back copies all carry 0 for it.
    m_session->FindResult(1)->m_nReasonCodeR = 1;
    ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
    const char* grades[] = {"A", "B", "B", "B", "A", "A", "B"};
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(Caller(i)->check.EXM_RST_GRD, grades[i]) << i;
      EXPECT_TRUE(Caller(i)->RESULT_NO.empty());
      EXPECT_EQ(Caller(i)->m_nReasonCodeR, 0);
      EXPECT_NE(Caller(i), m_session->FindResult(i));
    }
    // The text entry item as a code goes back as "T".
    EXPECT_EQ(Caller(3)->check.RS_CD, "T");
    // Blanks are no reason and are not sent as one.
    EXPECT_EQ(Caller(5)->check.RS_CD, "");
    EXPECT_EQ(Caller(5)->check.RS_TXT, "");
    EXPECT_EQ(Caller(6)->check.RS_CD, "A");
    EXPECT_EQ(Caller(6)->check.RS_TXT, "");
  }
}

// Blanks typed as a reason are no reason wherever the rules ask for one: the text is missing, it fills
// no like row, a like row that holds only blanks takes the next reason, and the batch box refuses it.
// A text with other characters goes as the user typed it, blanks round it included.
TEST_F(ReasonSessionTest, AReasonOfOnlyBlanksIsNoReason) {
  // Row 1 is like row 0 and holds only blanks under "T"; row 2 is grade D with another message, so
  // it is like neither.
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Add({.grade = "B", .code = u"T", .text = kBlanks});  // like row 0, with blanks for a reason
    Add({.grade = "D", .message = "둘째"});
    Open(flavour);
    if (flavour == kStandard)
      OfferEveryRow();
    m_messages.shown.clear();
    // The older list shows no code beside a text of blanks.
    EXPECT_EQ(m_session->Cell(1, ReasonSession::kCodeColumn), flavour == kStandard ? u"T" : u"");

    // On a grade-D row blanks count as no text: the result is kTextMissing, the finding's text is
    // emptied and its code stays "T".
    Type(flavour, 2, kBlanks);
    EXPECT_EQ(m_session->ApplyReason(), kTextMissing);
    EXPECT_EQ(Text(2), u"");
    EXPECT_EQ(Code(2), u"T");

    // In the standard window the blanks are also put in the grid cell and finding, where typing
    // there would leave them, before the batch box and Confirm judge them.
    Type(flavour, 0, kBlanks);
    if (flavour == kStandard)
      TypeInGrid(0, kBlanks);
    EXPECT_EQ(m_session->ApplyReason(), kTextMissing);
    m_session->BatchReasonClicked(true);
    EXPECT_FALSE(m_session->Controls().batch.checked);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{u"사유내용 입력 후 다시 체크하시기 바랍니다."});
    // Confirm stays and moves the user to row 0, the grade-B row still lacking a reason; the
    // missing-reason notice is the last message shown.
    EXPECT_EQ(m_session->Confirm(), ConfirmResult::kStay);
    EXPECT_EQ(m_session->TakeEvents().moveToRow, 0);
    EXPECT_EQ(m_messages.Texts().back(), u"사유 입력이 안된 점검항목이 있습니다.");

    // Blanks round real characters are kept as typed; row 1, whose reason was only blanks, takes
    // the new text like a row without reason; row 2 then goes back as grade A with no text.
    const std::u16string typed = u"  환자 요청 ";
    Type(flavour, 0, typed);
    EXPECT_EQ(m_session->ApplyReason(), kApplied);
    EXPECT_EQ(Text(0), typed);
    EXPECT_EQ(Text(1), typed) << "blanks are no reason a like row keeps";
    ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
    EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), typed);
    EXPECT_EQ(Wd(Caller(1)->check.RS_TXT), typed);
    EXPECT_EQ(Caller(2)->check.EXM_RST_GRD, "A");
    EXPECT_EQ(Caller(2)->check.RS_TXT, "");
  }
}

// Applying a reason and marking an exclusion act only on the session's copies: destroying the
// session without Confirm leaves the caller's original object, its empty text, its "9", the grade
// D, and no excluded drug written.
TEST_F(ReasonSessionTest, CancellingLeavesTheCallersFindingsAsTheyWere) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B", .marker = "I"});
    Add({.grade = "D"});
    C점검결과* first = Caller(0);
    Open(flavour);
    Type(flavour, 0, kGood);
    m_session->ApplyReason();
    m_session->SetExcluded(0, true);
    m_session.reset();  // the window ends without confirmation
    EXPECT_EQ(Caller(0), first);
    EXPECT_EQ(Caller(0)->check.RS_TXT, "");
    EXPECT_EQ(Caller(0)->RESULT_NO, "9");
    EXPECT_EQ(Caller(1)->check.EXM_RST_GRD, "D");
    EXPECT_EQ(Excluded(), 0);
  }
}

// Marking row 1 sets the row's excluded flag at once, but DUR_EXP_MDS gets its one row, for that
// row's drug, only on confirmation; the table is emptied after each flavour so the next pass
// starts from zero.
TEST_F(ReasonSessionTest, ADrugIsExcludedOnlyWhenButtonOneConfirms) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "A", .drugA = "641900010", .marker = "I"});
    Add({.grade = "A", .drugA = "641900020", .marker = "J"});
    Open(flavour);
    EXPECT_EQ(m_session->Entries()[0].marker, u"I");
    EXPECT_EQ(m_session->Entries()[1].drugCode, u"641900020");
    m_session->SetExcluded(1, true);
    EXPECT_EQ(m_session->CopyRow(1).excluded, 1);
    EXPECT_EQ(Excluded(), 0);
    ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
    core::CppSQLite3DB db;
    db.open(core::g_cfgDur->m_strLocalDbPathUtf8);
    EXPECT_EQ(db.execScalar("select count(*) from DUR_EXP_MDS where MDS_CD = '641900020'"), 1);
    EXPECT_EQ(Excluded(), 1);
    db.execDML("delete from DUR_EXP_MDS");
  }
}

// Row 2 is like row 0 and takes the applied text, and row 1 already has one, so after the
// row-change accept nothing is missing and the confirming accept returns kAcceptConfirmed at once.
TEST_F(ReasonSessionTest, OlderEnterConfirmsAtOnceWhenNothingIsMissing) {
  Add({.grade = "B"});
  Add({.grade = "B", .message = "다른 내용", .code = u"T", .text = u"이미 있음"});
  Add({.grade = "B", .marker = "I"});  // like row 0: takes the text too
  Open(kOlder);
  m_session->SetExcluded(2, true);
  Older().ReasonCodeChanged(2);
  Older().SetEditText(kGood);
  EXPECT_EQ(Older().AcceptReason(AcceptMode::kRowChange), kAcceptApplied);
  EXPECT_EQ(Older().AcceptReason(AcceptMode::kConfirming), kAcceptConfirmed);
  EXPECT_EQ(Wd(Caller(2)->check.RS_TXT), kGood);
  EXPECT_EQ(Excluded(), 0);
}

// A grade-C row blocks confirmation whatever else holds: sending is disabled, Confirm stays, the
// older confirming accept is refused and the caller's finding is untouched; marker "K" picks one
// refusal text, any other marker the other.
TEST_F(ReasonSessionTest, AGradeCFindingRefusesEveryConfirmation) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    for (const char* marker : {"K", ""}) {
      SCOPED_TRACE(std::string(Name(flavour)) + " marker " + marker);
      m_caller.list.RemoveAll();
      Add({.grade = "B", .code = u"T", .text = kGood});
      Add({.grade = "C", .marker = marker});
      C점검결과* first = Caller(0);
      m_messages.shown.clear();
      Open(flavour);
      const std::u16string expected = *marker == 'K' ? u"회수·폐기 의약품으로 처방ㆍ조제할 수 없음"
                                                     : u"사용(급여)중지 의약품으로 처방ㆍ조제할 수 없음";
      if (flavour == kStandard) {
        // The standard window shows the box itself, once it shows the row's details.
        m_session->TakeEvents();
        Std().RowChanged(1, false);
        const ReasonSessionEvents events = m_session->TakeEvents();
        EXPECT_EQ(events.detailRow, 1);
        EXPECT_EQ(events.refusal, expected);
        EXPECT_TRUE(m_messages.Texts().empty());
      } else {
        Older().SelectResult(1);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{expected});
      }
      EXPECT_FALSE(m_session->Controls().sendEnabled);
      EXPECT_EQ(m_session->Confirm(), ConfirmResult::kStay);
      if (flavour == kOlder) {
        Older().SelectResult(0);
        Older().SetEditText(kGood);
        EXPECT_EQ(Older().AcceptReason(AcceptMode::kConfirming), kAcceptRefused);
      }
      EXPECT_EQ(Caller(0), first);
    }
  }
}

// With noReasons set the send control is hidden and Confirm answers kCancelled instead of handing
// back findings.
TEST_F(ReasonSessionTest, ATestCheckTakesNoReasonsAndConfirmingCancels) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Open(flavour, 3, true);
    EXPECT_FALSE(m_session->Controls().sendVisible);
    EXPECT_EQ(m_session->Confirm(), ConfirmResult::kCancelled) << Name(flavour);
  }
}

// Every row has its own message, so no two rows are like. The four cases agree with the box being
// enabled only when more than ten rows still lack a typed reason: 11−1=10 off, 11 on, 10 off,
// 12−1=11 on.
TEST_F(ReasonSessionTest, BatchAvailabilityOfTheStandardWindow) {
  struct Case {
    int messages;  // distinct grade-B messages, one row each
    int typed;     // rows among them that already have a typed reason
    bool enabled;
  } cases[] = {{11, 1, false}, {11, 0, true}, {10, 0, false}, {12, 1, true}};
  for (const auto& c : cases) {
    m_caller.list.RemoveAll();
    std::vector<std::string> texts;
    // The texts are kept in a vector because Finding takes message as a const char*, which must
    // point into strings that outlive the Add calls.
    for (int i = 0; i < c.messages; ++i)
      texts.push_back("내용 " + std::to_string(i));
    for (const auto& t : texts)
      Add({.grade = "B", .message = t.c_str()});
    Open(kStandard);
    OfferEveryRow();
    for (int i = 0; i < c.typed; ++i)
      TypeInGrid(i, kGood);
    m_session->UpdateBatchAvailability();
    EXPECT_EQ(m_session->Controls().batch.enabled, c.enabled) << c.messages << "/" << c.typed;
  }
}

// Here the typed count is of distinct texts; the three cases agree with the older box needing
// eleven or more distinct typed reasons: 11 of 11 on, 10 of 11 off, 10 of 10 off.
TEST_F(ReasonSessionTest, BatchAvailabilityOfTheOlderWindow) {
  struct Case {
    int messages;  // distinct grade-B messages, one row each
    int typed;     // distinct typed reasons among those rows
    bool enabled;
  } cases[] = {{11, 11, true}, {11, 10, false}, {10, 10, false}};
  for (const auto& c : cases) {
    m_caller.list.RemoveAll();
    std::vector<std::string> texts;
    for (int i = 0; i < c.messages; ++i)
      texts.push_back("내용 " + std::to_string(i));
    for (int i = 0; i < c.messages; ++i) {
      Finding f{.grade = "B", .message = texts[i].c_str()};
      if (i < c.typed) {
        f.code = u"T";
        // Adding i to u'가' gives consecutive syllables, so each typed row gets a text of its own
        // and the distinct count equals typed.
        f.text = u"사유 " + std::u16string(1, static_cast<char16_t>(u'가' + i));
      }
      Add(f);
    }
    Open(kOlder);
    m_session->UpdateBatchAvailability();
    EXPECT_EQ(m_session->Controls().batch.enabled, c.enabled) << c.messages << "/" << c.typed;
  }
}

// Row 1 is grade D with another message, so it is not like row 0 and can be filled only by the
// batch; row 2 already has a reason and row 3 is grade A.
TEST_F(ReasonSessionTest, TheBatchReasonFillsOpenRowsAndTakesItsTextBack) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Add({.grade = "D", .message = "다른 내용"});
    Add({.grade = "B", .message = "셋째", .code = u"T", .text = u"기존 사유"});
    Add({.grade = "A", .message = "넷째"});
    Open(flavour);
    if (flavour == kStandard) {
      OfferEveryRow();
      Std().RowChanged(0, true);
    }
    m_messages.shown.clear();

    // Without a text, and with a meaningless one, the box is refused at once.
    m_session->BatchReasonClicked(true);
    EXPECT_FALSE(m_session->Controls().batch.checked);
    if (flavour == kStandard)
      TypeInGrid(0, kJamo);
    else
      Older().SetEditText(kJamo);
    m_session->BatchReasonClicked(true);
    EXPECT_FALSE(m_session->Controls().batch.checked);
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<std::u16string>{
                  u"사유내용 입력 후 다시 체크하시기 바랍니다.",
                  u"'ㄱㄴ'를 입력하셨습니다.\n\r무의미한 사유입력시 일괄 사유 사용이 제한됩니다."}));

    // Cancel in the notice leaves everything; OK writes the text.
    if (flavour == kStandard)
      TypeInGrid(0, kGood);
    else
      Older().SetEditText(kGood);
    // Answers are used in order: the next click meets IDCANCEL and the one after it IDOK.
    m_messages.answers = {ui::IDCANCEL, ui::IDOK};
    m_session->BatchReasonClicked(true);
    EXPECT_FALSE(m_session->Controls().batch.checked);
    EXPECT_EQ(Text(1), u"");
    if (flavour == kOlder) {
      // In the older window Cancel also empties the reason edit, so the text is typed again before
      // the OK click.
      EXPECT_EQ(m_session->Controls().editText, u"");  // Cancel empties the reason edit
      Older().SetEditText(kGood);
    }
    // On OK the batch text goes to row 1 with code "T", while row 2 keeps its own reason and
    // grade-A row 3 gets none.
    m_session->BatchReasonClicked(true);
    EXPECT_TRUE(m_session->Controls().batch.checked);
    EXPECT_EQ(m_session->BatchText(), kGood);
    EXPECT_EQ(Text(1), kGood);
    EXPECT_EQ(Code(1), u"T");
    EXPECT_EQ(Text(2), u"기존 사유");
    EXPECT_EQ(Text(3), u"");

    // Unchecking takes the text back only where it still stands.
    if (flavour == kStandard)
      TypeInGrid(1, u"고친 사유");
    else
      m_session->FindResult(1)->check.RS_TXT = Cp(u"고친 사유");
    m_session->BatchReasonClicked(false);
    EXPECT_EQ(Text(1), u"고친 사유");
    EXPECT_EQ(Text(2), u"기존 사유");
    // In the standard window row 0, which held the batch text, is emptied as well, keeping its
    // code "T".
    if (flavour == kStandard) {
      EXPECT_EQ(Text(0), u"");
      EXPECT_EQ(Code(0), u"T");
    }
  }
}

// prscClass 1 makes code R available; row 1 is like row 0, row 2 differs by message, and row 3 is
// a local finding ("L") on which the box is hidden.
TEST_F(ReasonSessionTest, StandardCodeROnAndOffRestoresTheRowsCodes) {
  Add({.grade = "B"});
  Add({.grade = "B"});                          // like row
  Add({.grade = "B", .message = "다른 내용"});  // not like
  Add({.grade = "B", .type = "L"});             // a local finding: no code R
  Open(kStandard, 1);
  OfferEveryRow();
  // The offered list is saved so the test can check that code R keeps it aside and restores it
  // exactly.
  const std::vector<ReasonCodeItem> offered = m_session->CopyRow(0).reasonCodes;

  Std().RowChanged(3, true);
  EXPECT_FALSE(m_session->Controls().codeR.visible);
  Std().RowChanged(0, true);
  ASSERT_TRUE(m_session->Controls().codeR.visible);

  // Code R replaces the list of row 0 and of its like row 1 with the single R item, keeps the old
  // list in savedReasonCodes, sets the flag and writes code R with its listed text; row 2 keeps
  // "T" and its list.
  m_session->ReasonCodeRClicked(true);
  for (int i : {0, 1}) {
    EXPECT_EQ(m_session->CopyRow(i).reasonCodes, (std::vector<ReasonCodeItem>{{u"R", u"사유 R"}})) << i;
    EXPECT_EQ(m_session->CopyRow(i).savedReasonCodes, offered) << i;
    EXPECT_EQ(m_session->FindResult(i)->m_nReasonCodeR, 1);
    EXPECT_EQ(Code(i), u"R");
    EXPECT_EQ(Text(i), u"사유 R");
    EXPECT_EQ(m_session->Cell(i, ReasonSession::kCodeColumn), u"R");
  }
  EXPECT_EQ(Code(2), u"T");
  EXPECT_EQ(m_session->CopyRow(2).reasonCodes, offered);

  // Back on the row, code R is applied again with the text entry offered after it.
  Std().RowChanged(1, true);
  EXPECT_TRUE(m_session->Controls().codeR.checked);
  EXPECT_EQ(m_session->CopyRow(1).reasonCodes.back().code, kTextEntryItem);

  // Turning it off restores each list, clears the saved copy and the flag, and empties the text R
  // had written.
  m_session->ReasonCodeRClicked(false);
  for (int i : {0, 1}) {
    EXPECT_EQ(m_session->CopyRow(i).reasonCodes, offered) << i;
    EXPECT_TRUE(m_session->CopyRow(i).savedReasonCodes.empty());
    EXPECT_EQ(m_session->FindResult(i)->m_nReasonCodeR, 0);
    EXPECT_EQ(Text(i), u"");
  }

  // The same single grade-B row under prscClass 3 leaves the box hidden.
  m_caller.list.RemoveAll();
  Add({.grade = "B"});
  Open(kStandard, 3);
  Std().RowChanged(0, true);
  EXPECT_FALSE(m_session->Controls().codeR.visible);
}

// Under prscClass 1 the older combo lists R between the offered codes and the text entry.
TEST_F(ReasonSessionTest, OlderCodeROnAndOffRestoresTheCombo) {
  Add({.grade = "B"});
  Add({.grade = "B"});                                      // like row without a text
  Add({.grade = "B", .code = u"T", .text = u"기존 사유"});  // like row with a text
  Open(kOlder, 1);
  ASSERT_TRUE(m_session->Controls().codeR.visible);
  const std::vector<std::u16string> combo = m_session->Controls().comboItems;
  EXPECT_EQ(combo, (std::vector<std::u16string>{u"D:사유 D", u"E:사유 E", u"R:사유 R", kTextEntryItem}));

  // Code R shrinks the combo to R and the text entry, selects R and disables the edit; rows 0 and
  // 1 take code R, while row 2 keeps its text.
  m_session->ReasonCodeRClicked(true);
  EXPECT_EQ(m_session->Controls().comboItems, (std::vector<std::u16string>{u"R:사유 R", kTextEntryItem}));
  EXPECT_EQ(m_session->Controls().comboSelection, 0);
  EXPECT_FALSE(m_session->Controls().editEnabled);
  for (int i : {0, 1}) {
    EXPECT_EQ(m_session->FindResult(i)->m_nReasonCodeR, 1) << i;
    EXPECT_EQ(Code(i), u"R");
  }
  EXPECT_EQ(Text(2), u"기존 사유");

  // Turning it off restores the combo and empties code and text on all three rows, row 2's earlier
  // text included.
  m_session->ReasonCodeRClicked(false);
  EXPECT_EQ(m_session->Controls().comboItems, combo);
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(m_session->FindResult(i)->m_nReasonCodeR, 0) << i;
    EXPECT_EQ(Code(i), u"");
    EXPECT_EQ(Text(i), u"");
  }
}

// Row 1 shares row 0's drug pair and kind but not its message; row 2 has another drug, so the
// previous reason reaches only row 1.
TEST_F(ReasonSessionTest, PreviousReasonNoticeIsAskedOnceAndAStoredTextIsOffered) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Add({.grade = "B", .message = "같은 약, 다른 내용"});  // same drug pair and kind
    Add({.grade = "B", .drugA = "641900099"});             // another drug
    Open(flavour);
    if (flavour == kStandard) {
      OfferEveryRow();
      Std().RowChanged(0, true);
    }
    ASSERT_TRUE(m_session->Controls().previous.enabled);
    m_messages.shown.clear();

    // Cancelling the notice leaves the box disabled and unchecked.
    m_messages.answers = {ui::IDCANCEL};
    m_session->PreviousReasonsClicked(true);
    EXPECT_FALSE(m_session->Controls().previous.enabled);
    EXPECT_FALSE(m_session->Controls().previous.checked);

    // Nothing stored yet: the notice is asked again, then the lack is told.
    m_messages.answers = {ui::IDOK};
    m_session->PreviousReasonsClicked(true);
    EXPECT_FALSE(m_session->Controls().previous.enabled);
    // Three boxes are counted: the cancelled notice, the notice asked again, and the information
    // box telling nothing is stored.
    EXPECT_EQ(m_messages.shown.size(), 3u);
    EXPECT_EQ(m_messages.shown[2].text, u"기존DUR사유정보 입력된 내용이 없습니다.");
    EXPECT_EQ(m_messages.shown[2].flags & ui::MB_ICONINFORMATION, ui::MB_ICONINFORMATION);

    // Of the two texts stored for the same pair, one record is kept and the row gets the one
    // stored last.
    Store("T", u"먼저 보낸 사유");
    Store("T", u"나중에 보낸 사유");
    m_messages.shown.clear();
    m_session->PreviousReasonsClicked(true);
    // The notice was confirmed earlier in this session, so this click shows no box; the standard
    // window writes code "T" and the text into row 0 and highlights the detail, the older one
    // fills the edit and selects the text entry.
    EXPECT_TRUE(m_messages.shown.empty());  // the notice was confirmed once in this window
    EXPECT_TRUE(m_session->Controls().previous.checked);
    EXPECT_EQ(m_session->PreviousReasons().GetCount(), 1);
    if (flavour == kStandard) {
      EXPECT_EQ(Code(0), u"T");
      EXPECT_EQ(Text(0), u"나중에 보낸 사유");
      EXPECT_TRUE(m_session->Controls().detailHighlighted);
    } else {
      EXPECT_EQ(m_session->Controls().editText, u"나중에 보낸 사유");
      EXPECT_EQ(m_session->Controls().comboSelection, 2);
      ASSERT_EQ(m_session->ApplyReason(), kApplied);
    }

    // Applied to the row, the reason goes to the rows of the same drug pair, kind and code, whatever
    // their message.
    if (flavour == kStandard)
      Std().SetCurrentReason(u"T", u"나중에 보낸 사유");
    ASSERT_EQ(m_session->ApplyReason(), kApplied);
    EXPECT_EQ(Text(1), u"나중에 보낸 사유");
    EXPECT_EQ(Text(2), u"");

    // Taking it back empties those rows and forgets the record.
    m_session->PreviousReasonsClicked(false);
    EXPECT_EQ(m_session->PreviousReasons().GetCount(), 0);
    for (int i : {0, 1}) {
      EXPECT_EQ(Text(i), u"") << i;
      EXPECT_EQ(Code(i), flavour == kStandard ? u"T" : u"") << i;
    }
    // The stored reasons are deleted so the next flavour starts with none.
    core::DeleteRstReasonByPatient(core::g_cfgDur->m_strLocalDbPathUtf8, u"8001011234567");
  }
}

// The stored reason's code "Z" is not among the offered ones, so after the notice the session
// tells there is no matching content, leaves the box disabled and unchecked, keeps no record and
// writes nothing; the older combo ends with no selection.
TEST_F(ReasonSessionTest, APreviousReasonWhoseCodeIsNotOfferedIsRefused) {
  Store("Z", u"없는 코드의 사유");
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Open(flavour);
    if (flavour == kStandard) {
      OfferEveryRow();
      Std().RowChanged(0, true);
    }
    m_messages.shown.clear();
    m_session->PreviousReasonsClicked(true);
    ASSERT_EQ(m_messages.shown.size(), 2u);
    EXPECT_EQ(m_messages.shown[1].text, u"기존DUR사유정보에 해당하는 내용이 없습니다.");
    EXPECT_FALSE(m_session->Controls().previous.enabled);
    EXPECT_FALSE(m_session->Controls().previous.checked);
    EXPECT_EQ(m_session->PreviousReasons().GetCount(), 0);
    EXPECT_EQ(Text(0), u"");
    if (flavour == kOlder) {
      EXPECT_EQ(m_session->Controls().comboSelection, -1);
    }
  }
}

// Two reasons are stored for the patient, one of them for another drug. Confirming after a
// previous reason was applied deletes both; without it both remain.
TEST_F(ReasonSessionTest, ConfirmingAfterAPreviousReasonDeletesThePatientsStoredReasons) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    for (const bool applied : {false, true}) {
      SCOPED_TRACE(std::string(Name(flavour)) + (applied ? " applied" : " not applied"));
      Store("D", u"저장된 사유");
      Store("T", u"다른 사유", {.drugA = "641900099"});
      m_caller.list.RemoveAll();
      Add({.grade = "B", .code = u"D", .text = u"사유 D"});
      Open(flavour);
      if (flavour == kStandard) {
        OfferEveryRow();
        Std().RowChanged(0, true);
      }
      m_messages.answers = {ui::IDOK};
      if (applied)
        m_session->PreviousReasonsClicked(true);
      m_messages.answers.clear();
      // The answers are cleared after the click so Confirm meets no queued answer from this case.
      ASSERT_EQ(m_session->PreviousReasons().GetCount(), applied ? 1 : 0);
      ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
      EXPECT_EQ(StoredPrevious(), applied ? 0 : 2);
      core::DeleteRstReasonByPatient(core::g_cfgDur->m_strLocalDbPathUtf8, u"8001011234567");
    }
  }
}

// The first text is sent as meaningless (answer 2) and the second as a good reason; no log entry
// may contain their common part, so neither the kept nor the applied text, nor anything Confirm
// logs, carries a reason text.
TEST_F(ReasonSessionTest, ReasonTextsNeverReachTheLog) {
  for (const ResultWindowFlavour flavour : kFlavours) {
    m_caller.list.RemoveAll();
    Add({.grade = "B"});
    Open(flavour);
    m_prompt.answers = {2};
    Type(flavour, 0, u"ㅂㅣ밀");
    m_session->ApplyReason();
    Type(flavour, 0, u"비밀스러운 사유");
    m_session->ApplyReason();
    m_session->Confirm();
  }
  // The sink's mutex is held while its entries are read.
  std::lock_guard lock(m_logSink->mutex);
  for (const auto& e : m_logSink->entries)
    EXPECT_EQ(e.message.find("비밀"), std::string::npos) << e.message;
}

// Every case starts as grade D. With no code, "T" or the text entry and no text, it goes back as A
// without code; a listed code, any text, or a kept "U" text makes it B, and only a listed or typed
// code is sent as a code.
TEST_F(ReasonSessionTest, AnUntouchedGradeDFindingIsSentAsA) {
  // The windows put the text entry ("T") on every row that may take a reason; without a text it is no
  // reason, and such a finding goes back as "A" without a code.
  struct Case {
    std::u16string code, text;
    const char* grade;
    const char* code_sent;
  } cases[] = {
      {u"", u"", "A", ""},   {u"T", u"", "A", ""},    {kTextEntryItem, u"", "A", ""}, {u"A", u"", "B", "A"},
      {u"", kGood, "B", ""}, {u"T", kGood, "B", "T"}, {u"U", kJamo, "B", "U"},
  };
  for (const ResultWindowFlavour flavour : kFlavours) {
    SCOPED_TRACE(Name(flavour));
    m_caller.list.RemoveAll();
    for (const Case& c : cases)
      Add({.grade = "D", .code = c.code, .text = c.text});
    Open(flavour);
    ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(Caller(static_cast<int>(i))->check.EXM_RST_GRD, cases[i].grade) << i;
      EXPECT_EQ(Caller(static_cast<int>(i))->check.RS_CD, cases[i].code_sent) << i;
    }
  }
}

// Picking D writes code D; picking the text entry again writes "T" with the row's own empty text,
// which again counts as no reason, so confirmation sends grade A without code.
TEST_F(ReasonSessionTest, OlderTextEntryPickedAgainOnAGradeDRowStaysAnUntouchedFinding) {
  Add({.grade = "D"});
  Open(kOlder);
  Older().ReasonCodeChanged(0);  // "D:사유 D"
  EXPECT_EQ(Code(0), u"D");
  Older().ReasonCodeChanged(2);  // "Text입력" again: code "T" and the row's own (empty) text
  EXPECT_EQ(Code(0), u"T");
  ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
  EXPECT_EQ(Caller(0)->check.EXM_RST_GRD, "A");
  EXPECT_EQ(Caller(0)->check.RS_CD, "");
}

// A text refused with kEdit is removed from the finding at once and a clearTextSoon event is
// raised; the later ClearRefusedText must act on the row the text was typed in, whichever row is
// current, and must not clear a text retyped there.
TEST_F(ReasonSessionTest, TheClearAfterCorrectingActsOnTheRowTheTextWasTypedIn) {
  struct Case {
    const char* what;
    bool detail;  // typed in the detail grid, else in the result grid
    int moveTo;   // the row the user is on when the clear runs
    bool retype;  // the user typed a new text into the refused row before the clear
  } cases[] = {
      {"grid, stays", false, 0, false},
      {"grid, moves on", false, 2, false},
      {"detail, moves on", true, 2, false},
      {"grid, typed again", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_caller.list.RemoveAll();
    Add({.grade = "B"});                                                       // 0: the text is typed here
    Add({.grade = "B", .message = "다른 내용"});                               // 1
    Add({.grade = "B", .message = "셋째 내용", .code = u"T", .text = kGood});  // 2: has a reason
    Open(kStandard);
    OfferEveryRow();
    Std().RowChanged(0, true);
    // kEdit answers the question by sending the user back to correct the text, which is what
    // raises the delayed clear.
    m_prompt.answers = {check::ReasonPrompt::kEdit};
    if (c.detail) {
      m_session->FindResult(0)->check.RS_TXT = Cp(kJamo);
      Std().DetailReasonEdited(0, kJamo);
    } else {
      TypeInGrid(0, kJamo);
      Std().ReasonEdited(0);
    }
    EXPECT_TRUE(m_session->TakeEvents().clearTextSoon);
    EXPECT_EQ(Text(0), u"") << "the refused text left the finding at once";
    if (c.retype) {
      TypeInGrid(0, u"다시 쓴 사유");
      Std().SetCurrentReason(u"T", u"다시 쓴 사유");
      ASSERT_EQ(m_session->ApplyReason(), kApplied);
    }
    Std().RowChanged(c.moveTo, false);
    // The detail grid is set to show the row the user moved to, as the window would, so the test
    // can check the clear does not touch it.
    Std().SetDetailRows(u"Text입력", Wd(m_session->FindResult(c.moveTo)->check.RS_TXT), true);
    EXPECT_EQ(Std().ClearRefusedText(), 0);
    EXPECT_EQ(Text(2), kGood) << "another row keeps its reason";
    EXPECT_EQ(m_session->Cell(2, ReasonSession::kTextColumn), kGood);
    const std::u16string left = c.retype ? u"다시 쓴 사유" : u"";
    EXPECT_EQ(Text(0), left);
    EXPECT_EQ(m_session->Cell(0, ReasonSession::kTextColumn), left);
    if (c.moveTo == 2) {
      EXPECT_EQ(m_session->Controls().detailText, kGood) << "the detail grid shows row 2";
    }
    // The first call returns 0; a second call returns -1, since each refusal is cleared only once.
    EXPECT_EQ(Std().ClearRefusedText(), -1) << "one clear per refusal";
  }
}

TEST_F(ReasonSessionTest, AReasonTextStopsAtTheBytesTheServiceTakes) {
  // 200 CP949 bytes: 100 Hangul syllables, 200 ASCII characters.
  const std::u16string hangul(150, u'가');
  const std::u16string ascii(2500, u'a');
  std::u16string mixed = u"a";
  mixed += std::u16string(120, u'나');  // 1 + 240 bytes: 99 syllables fit after the 'a'
  // Hangul syllables take two CP949 bytes and ASCII one, so 200 bytes hold 100 syllables or 200
  // letters, and 'a' plus 99 syllables makes exactly 200; a 100th syllable would make 201. Exactly
  // 100 syllables fit whole.
  struct Case {
    std::u16string typed, kept;
  } cases[] = {
      {hangul, std::u16string(100, u'가')},
      {ascii, std::u16string(200, u'a')},
      {mixed, u"a" + std::u16string(99, u'나')},
      {std::u16string(100, u'가'), std::u16string(100, u'가')},
  };
  for (const ResultWindowFlavour flavour : kFlavours) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(flavour)) + " " + std::to_string(c.typed.size()));
      OpenWithALikeRow(flavour);
      Type(flavour, 0, c.typed);
      ASSERT_EQ(m_session->ApplyReason(), kApplied);
      EXPECT_EQ(Text(0), c.kept);
      // The like row, the shown cell or edit, and the caller's copy after confirmation all get the
      // cut text, so the user sees what is sent.
      EXPECT_LE(Cp(Text(0)).size(), 200u);
      EXPECT_EQ(Text(1), c.kept);
      // What the window shows is what is sent.
      if (flavour == kStandard)
        EXPECT_EQ(m_session->Cell(0, ReasonSession::kTextColumn), c.kept);
      else
        EXPECT_EQ(m_session->Controls().editText, c.kept);
      ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
      EXPECT_EQ(Wd(Caller(0)->check.RS_TXT), c.kept);
    }
  }
}

// Characters CP949 cannot carry are named in the notice once each, so two identical emoji are
// named once and the Hangul and blanks of the second case are not named; no prompt is asked,
// neither row is filled, and Confirm stays.
TEST_F(ReasonSessionTest, ATextWithCharactersCP949CannotCarryIsNeverSent) {
  struct Case {
    std::u16string text;
    std::u16string told;  // the characters named to the user
  } cases[] = {
      {u"\U0001F600\U0001F600", u"\U0001F600"},
      {u"환자 요청 \u2603 \U0001F48A", u"\u2603\U0001F48A"},
  };
  for (const ResultWindowFlavour flavour : kFlavours) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(flavour));
      OpenWithALikeRow(flavour);
      m_messages.shown.clear();
      m_prompt.asked.clear();
      Type(flavour, 0, c.text);
      EXPECT_EQ(m_session->ApplyReason(), kUnsendableText);
      ASSERT_EQ(m_messages.Texts(), std::vector<std::u16string>{UnsendableTextNotice(c.told)});
      EXPECT_TRUE(m_prompt.asked.empty());
      EXPECT_EQ(Text(0), u"");
      EXPECT_EQ(Text(1), u"");
      EXPECT_EQ(m_session->Confirm(), ConfirmResult::kStay) << "the text stays for the user to change";
      EXPECT_EQ(Caller(0)->check.RS_TXT, "");
    }
  }
  // In the result grid the finding only ever held the text's '?' form: the cell's own text is judged.
  m_caller.list.RemoveAll();
  Add({.grade = "B"});
  Open(kStandard);
  OfferEveryRow();
  Std().RowChanged(0, true);
  TypeInGrid(0, u"\U0001F600");
  Std().ReasonEdited(0);
  EXPECT_EQ(Text(0), u"");
  EXPECT_TRUE(m_session->TakeEvents().clearTextSoon);
  EXPECT_EQ(Std().ClearRefusedText(), 0);
  EXPECT_EQ(m_session->Cell(0, ReasonSession::kTextColumn), u"");
}

// Every third finding is grade D with a different message, so only the grade-B rows are like row
// 0. The corrected text is asked once and reaches none; the good one is not asked and reaches
// every B row, while the D rows go back as A without text.
TEST_F(ReasonSessionTest, ManyFindingsTakeAJudgedReasonTogether) {
  // 150 findings of one kind, message and grade: a text the user corrects reaches none of them, a
  // good one reaches every one still without a reason.
  for (int i = 0; i < 150; ++i)
    Add({.grade = i % 3 == 2 ? "D" : "B",
         .message = i % 3 == 2 ? "[상병] 확인" : "[병용금기] 함께 쓰지 않음"});
  Open(kStandard);
  OfferEveryRow();
  Std().RowChanged(0, true);
  m_prompt.answers = {check::ReasonPrompt::kEdit};
  TypeInGrid(0, kJamo);
  Std().ReasonEdited(0);
  EXPECT_EQ(m_prompt.asked.size(), 1u);
  for (int i = 0; i < 150; ++i)
    ASSERT_EQ(Text(i), u"") << i;
  TypeInGrid(0, kGood);
  Std().ReasonEdited(0);
  EXPECT_EQ(m_prompt.asked.size(), 1u);
  ASSERT_EQ(m_session->Confirm(), ConfirmResult::kConfirmed);
  ASSERT_EQ(m_caller.list.GetCount(), 150);
  for (int i = 0; i < 150; ++i) {
    const bool d = i % 3 == 2;
    EXPECT_EQ(Caller(i)->check.EXM_RST_GRD, d ? "A" : "B") << i;
    EXPECT_EQ(Wd(Caller(i)->check.RS_TXT), d ? u"" : kGood) << i;
  }
}

}  // namespace
