// The standard result window's cells without a window: the result grid's model over a reason session
// (texts, tags, pictures, marked runs, reason-code lists), the column fit, the detail grid's formats,
// the colour helper and the service list.
#include <gtest/gtest.h>
#include <QColor>

#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "results/rules/ReasonSessionText.h"
#include "results/standard/ColumnFit.h"
#include "results/standard/DetailServices.h"
#include "results/standard/GridPictures.h"
#include "results/standard/TopGridModel.h"
#include "results/window/BracketRun.h"
#include "results/window/DetailFormat.h"
#include "results/window/GridRoles.h"
#include "results/window/ResultWindowLayout.h"
#include "tests/results/support/ResultWindowFixture.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/QuickListCell.h"

using namespace results;
using resultstest::Cp;
using resultstest::Finding;
using resultstest::Wd;

namespace {

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

// Each test adds findings to m_caller, opens a reason session over them and builds a TopGridModel
// on that session. SetUp must succeed in loading the global config before the reason-code
// reference data is written to its reference database path.
class TopGridCells : public ::testing::Test, public tvxtest::WithWidgetApp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    core::g_durLogger.SetSink(m_log);
    resultstest::MakeReasonCodes(core::g_cfgDur->m_strRefDbPathUtf8);
  }
  // The model is reset before the session because it was built on a reference to *m_session. The
  // logger's sink is detached so that later tests do not write into this fixture's recording sink.
  void TearDown() override {
    m_model.reset();
    m_session.reset();
    core::g_durLogger.SetSink(nullptr);
  }

  // The steps run in a fixed order. The session is opened first, so RowCount is known before
  // SetRows. Registered reasons are loaded before BuildRows builds the cells from them. Each call
  // replaces the previous session and model.
  TopGridModel& Load(int prscClass, const std::u16string& side = u"P") {
    m_session = std::make_unique<StdReasonSession>(
        ReasonSessionInputs{&m_caller, prscClass, false, u"8001011234567", u"1"}, ReasonSession::Services{});
    m_session->Open();
    m_model = std::make_unique<TopGridModel>(*m_session);
    m_model->SetRows(m_session->RowCount(), prscClass, side);
    m_model->LoadRegisteredReasons(core::g_cfgDur->m_strLocalDbPathUtf8);
    m_model->BuildRows();
    return *m_model;
  }

  // What the worker would build, applied as the grid applies it.
  void ApplyLists(int prscClass) {
    // Each row is copied out of the session, and the request built from the copies is turned into
    // lists on the test thread. The result then goes through ApplyWorkerLists, the same entry
    // point the grid uses.
    std::vector<ResultRow> rows;
    for (int i = 0; i < m_session->RowCount(); ++i)
      rows.push_back(m_session->CopyRow(i));
    m_model->ApplyWorkerLists(BuildReasonCodes(
        MakeReasonFillRequest(rows, prscClass, false, false, core::g_cfgDur->m_strRefDbPathUtf8)));
  }

  QVariant Data(int row, int column, int role) { return m_model->data(m_model->index(row, column), role); }

  // It is declared first, so it is destroyed after every other member.
  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  // The session keeps this object's address through ReasonSessionInputs. Declaring it before
  // m_session keeps it alive for the session's whole life.
  check::C점검결과모음 m_caller;
  std::unique_ptr<StdReasonSession> m_session;
  std::unique_ptr<TopGridModel> m_model;
};

TEST_F(TopGridCells, EachFindingsKindExclusionPictureAndMessage) {
  struct Case {
    const char* type;
    int prscClass;
    const char* grade;
    const char* marker;
    const char* message;
    const char16_t* kind;
    int exclusionTag;
    int picture;
    const char16_t* shown;
    const char16_t* bracket;  // null: a plain message
    const char16_t* rest;
  } cases[] = {
      {"M", 3, "A", "", "[주의] 설명", u"처방비교", 0, kPictureGradeA, u"[주의] 설명", u"[주의]", u" 설명"},
      {"P", 3, "B", "I", "앞 [금기] 뒤", u"조제비교", kTagExclusion, kPictureGradeB, u"[금기] 뒤", u"[금기]",
       u" 뒤"},
      {"L", 4, "C", "J", "괄호 없음", u"판매약품", kTagExclusion, kPictureGradeC, u"괄호 없음", nullptr,
       nullptr},
      {"L", 3, "D", "K", "[닫힘 없음", u"처방전내", 0, kPictureGradeD, u"[닫힘 없음", nullptr, nullptr},
      {"X", 3, "E", "", "a]b[c", u"X", 0, 0, u"a]b[c", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Clearing the list leaves exactly one finding, so every expectation reads row 0.
    m_caller.list.RemoveAll();
    Finding f;
    f.type = c.type;
    f.grade = c.grade;
    f.marker = c.marker;
    f.message = c.message;
    resultstest::AddFinding(m_caller, f);
    Load(c.prscClass);
    EXPECT_EQ(Data(0, 2, Qt::DisplayRole).toString(), Q(c.kind));
    EXPECT_EQ(Data(0, 0, kTagRole).toInt(), c.exclusionTag);
    EXPECT_EQ(Data(0, 0, Qt::CheckStateRole).isValid(), c.exclusionTag != 0);
    EXPECT_EQ(m_model->Picture(0), c.picture);
    EXPECT_EQ(Data(0, 1, Qt::DecorationRole).isValid(), c.picture != 0);
    EXPECT_EQ(Data(0, 3, Qt::DisplayRole).toString(), Q(c.shown));
    // The cases leave the drug fields alone, so every case shows these same two names.
    EXPECT_EQ(Data(0, 4, Qt::DisplayRole).toString(), QStringLiteral("타이레놀정500mg"));
    EXPECT_EQ(Data(0, 5, Qt::DisplayRole).toString(), QStringLiteral("아스피린정100mg"));
    const QVariant runs = Data(0, 3, kRunsRole);
    ASSERT_EQ(runs.isValid(), c.bracket != nullptr);
    if (c.bracket != nullptr) {
      const QList<TextRun> list = runs.value<QList<TextRun>>();
      ASSERT_EQ(list.size(), 2);
      EXPECT_EQ(list[0].text, Q(c.bracket));
      // The bracketed run is drawn bold in red (weight 900) and the rest in dark grey at weight
      // 500.
      EXPECT_EQ(list[0].weight, 900);
      EXPECT_EQ(list[0].color, QColor(255, 0, 0));
      EXPECT_EQ(list[1].text, Q(c.rest));
      EXPECT_EQ(list[1].weight, 500);
      EXPECT_EQ(list[1].color, QColor(50, 50, 50));
    }
  }
}

TEST_F(TopGridCells, ReasonColumnsBeforeAndAfterTheWorkersLists) {
  // Row 0 keeps the helper's defaults, row 1 has grade A, and row 2 already carries code E.
  resultstest::AddFinding(m_caller, Finding{});  // "B", kind "07": D, E, text entry
  Finding a;
  a.grade = "A";
  resultstest::AddFinding(m_caller, a);
  Finding coded;
  coded.code = u"E";
  coded.message = "[중복] 다른 약";
  resultstest::AddFinding(m_caller, coded);
  Load(3, u"M");
  // Fresh rows: no codes yet; a "B" row already has its (empty, untagged) list.
  EXPECT_EQ(Data(0, 6, kTagRole).toInt(), 0);
  // Before the lists arrive, row 0 is already marked as having a drop list, but its tag is still
  // 0. Row 1, graded A, has no drop list.
  EXPECT_TRUE(Data(0, 6, kDropListRole).toBool());
  EXPECT_FALSE(Data(1, 6, kDropListRole).toBool());
  EXPECT_EQ(m_model->CellText(0, 7), u"");  // the prescribing side's texts are emptied at loading

  int index = 0;
  // A return of 0 means the reason was stored. Its line break becomes a space when reloaded, and
  // each registered reason ends with a newline in RegisteredReasonText.
  ASSERT_EQ(core::AppendRegisteredReason(u"등록 사유\n둘째 줄", index, core::g_cfgDur->m_strLocalDbPathUtf8),
            0);
  m_model->LoadRegisteredReasons(core::g_cfgDur->m_strLocalDbPathUtf8);
  EXPECT_EQ(m_model->RegisteredReasonText(), u"등록 사유 둘째 줄\n");
  ApplyLists(3);

  const QStringList lines = {QStringLiteral("D :사유 D"), QStringLiteral("E :사유 E"),
                             QStringLiteral("Text입력")};
  // After the lists arrive, the row offers one "code :text" line per code, followed by the
  // text-entry item.
  EXPECT_EQ(Data(0, 6, kTagRole).toInt(), kTagReasonCode);
  EXPECT_EQ(Data(0, 6, kDropItemsRole).toStringList(), lines);
  EXPECT_EQ(m_model->CellText(0, 6), u"T");  // a code the row does not offer became the text entry
  EXPECT_EQ(Data(0, 7, kTagRole).toInt(), kTagReasonText);
  // The reason-text column offers each registered reason without its trailing newline.
  EXPECT_EQ(Data(0, 7, kDropItemsRole).toStringList(), QStringList{QStringLiteral("등록 사유 둘째 줄")});
  // A row that needs no reason offers nothing.
  EXPECT_EQ(Data(1, 6, kTagRole).toInt(), 0);
  EXPECT_FALSE(Data(1, 7, kDropListRole).toBool());
  // A coded row reads as its code's text.
  EXPECT_EQ(m_model->CellText(2, 6), u"E");
  // For a coded row, the model also writes the code's text into the session's result, and the
  // column gets no tag.
  EXPECT_EQ(m_model->CellText(2, 7), u"사유 E");
  EXPECT_EQ(Data(2, 7, kTagRole).toInt(), 0);
  EXPECT_EQ(m_session->FindResult(2)->check.RS_TXT, Cp(u"사유 E"));
}

TEST_F(TopGridCells, CurrentRowColoursAndBlinkPhases) {
  Finding b, c, a;
  c.grade = "C";
  a.grade = "A";
  for (const Finding& f : {b, c, a})
    resultstest::AddFinding(m_caller, f);
  Load(3);
  m_model->SetCurrentRow(1);
  // The current row's background, B5CFE4, is the same colour that FromColorRef gives for the
  // reference E4CFB5 below.
  EXPECT_EQ(Data(1, 3, Qt::BackgroundRole).value<QColor>(), QColor(0xB5, 0xCF, 0xE4));
  EXPECT_EQ(Data(0, 3, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(Data(0, 3, Qt::ForegroundRole).value<QColor>(), QColor(0x32, 0x32, 0x32));
  // The first blink switches grades B and C to their dark pictures and leaves A unchanged. The
  // second blink switches them back.
  ASSERT_TRUE(m_model->Blink());
  EXPECT_EQ(m_model->Picture(0), kPictureGradeBDark);
  EXPECT_EQ(m_model->Picture(1), kPictureGradeCDark);
  EXPECT_EQ(m_model->Picture(2), kPictureGradeA);
  ASSERT_TRUE(m_model->Blink());
  EXPECT_EQ(m_model->Picture(0), kPictureGradeB);
  EXPECT_EQ(m_model->Picture(1), kPictureGradeC);
  m_model->StopBlinking();
  // Once blinking has stopped, Blink returns false, so the caller's timer gets no more phase
  // changes.
  EXPECT_FALSE(m_model->Blink());
}

TEST(ColumnFit, LastColumnGivesTheScrollBarRoomFromSixRows) {
  // A client exactly as wide as the columns keeps them: 185 with 5 rows, 170 with 6.
  for (const auto& [rows, last] : {std::pair{5, 185}, std::pair{6, 170}, std::pair{0, 185}}) {
    // The stored widths start as kTopGridWidths, which total 1005. At client width 1005 the scale
    // factor is 1, so the stored copy comes back unchanged. Only the shown last column loses 15
    // pixels once there are six or more rows.
    ColumnWidths stored = kTopGridWidths;
    const ColumnWidths shown = FitTopGrid(stored, 1005, rows);
    EXPECT_EQ(shown[7], last) << rows;
    EXPECT_EQ(stored, kTopGridWidths);
  }
}

TEST(ColumnFit, TheResultGridCompoundsItsStoredWidths) {
  struct Case {
    int client;
    ColumnWidths stored;  // after the fit
  } steps[] = {
      {1940, {30, 40, 140, 340, 340, 340, 340, 370}},  // twice the room
      {1005, {30, 40, 70, 170, 170, 170, 170, 185}},   // half again
      {1000, {30, 40, 69, 169, 169, 169, 169, 184}},   // truncated
      {1075, {30, 40, 74, 182, 182, 182, 182, 199}},   // from the truncated widths, not the first ones
      {60, {30, 40, 74, 182, 182, 182, 182, 199}},     // narrower than columns 0 and 1: kept
  };
  // Columns 0 and 1 keep 30 and 40, and columns 2 to 7 share the rest in proportion. At 1000 the
  // factor is 930/935, so 70 becomes 69.6 and is truncated to 69. At 1075 the factor is 1005/929,
  // taken from the truncated sum. That turns 69 into 74 and 184 into 199, so rounding losses
  // accumulate in the stored widths.
  ColumnWidths stored = kTopGridWidths;
  for (const auto& step : steps) {
    FitTopGrid(stored, step.client, 3);
    EXPECT_EQ(stored, step.stored) << step.client;
  }
}

TEST(ColumnFit, TheDetailGridScalesWhatItShows) {
  // The first column stays 160, and the other seven scale by (client − 160) / 850. At 1435 the
  // factor is 1.5 (120 becomes 180), and at 585 it is 0.5. The scaling always starts from the
  // constant, so nothing compounds. At 100, which is narrower than the first column, the widths
  // are kept.
  EXPECT_EQ(FitDetailGrid(kDetailGridWidths, 1010), kDetailGridWidths);
  EXPECT_EQ(FitDetailGrid(kDetailGridWidths, 1435), (ColumnWidths{160, 180, 180, 165, 210, 180, 165, 195}));
  EXPECT_EQ(FitDetailGrid(kDetailGridWidths, 585), (ColumnWidths{160, 60, 60, 55, 70, 60, 55, 65}));
  EXPECT_EQ(FitDetailGrid(kDetailGridWidths, 100), kDetailGridWidths);
}

TEST(DetailFormat, DailyDose) {
  struct Case {
    const char* dose;
    const char* perDay;
    const char* days;
    const char16_t* shownDose;
    const char16_t* shownDays;
  } cases[] = {
      {"0.5", "3", "7", u"    1.500", u"7"},
      {" 2x", "1.5", "10", u"    3.000", u"10"},
      {"abc", "3", "7", u"", u""},
      {"0.0001", "3", "7", u"", u""},
      {"0.001", "1", "5", u"    0.001", u"5"},
      {"nan", "1", "5", u"", u""},
      {"", "", "", u"", u""},
      {"12345.5", "2", "1", u"24691.000", u"1"},
  };
  for (const Case& c : cases) {
    const DoseCells cells = StandardDoseCells(c.dose, c.perDay, c.days);
    EXPECT_EQ(cells.dose, c.shownDose) << c.dose;
    EXPECT_EQ(cells.days, c.shownDays) << c.dose;
  }
}

TEST(DetailFormat, DatesAndTimes) {
  struct Case {
    const char* date;
    const char* time;
    const char16_t* shownDate;
    const char16_t* shownDateTime;
  } cases[] = {
      {"20261201", "093015", u"2026-12-01", u"2026-12-01 09:30:15"},
      {"", "093015", u"", u" 09:30:15"},
      {"20261201", "", u"2026-12-01", u"2026-12-01"},
      {"202612", "0930", u"202612", u"2026120930"},
      {"2026120", "09301", u"2026120", u"202612009301"},
      {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", "\xff", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::u16string date, dateTime;
    EXPECT_NO_THROW(date = FormatDate(c.date));
    EXPECT_NO_THROW(dateTime = FormatDateTime(c.date, c.time));
    if (c.shownDate != nullptr) {
      EXPECT_EQ(date, c.shownDate) << c.date;
      EXPECT_EQ(dateTime, c.shownDateTime) << c.date;
    }
  }
}

TEST(DetailFormat, EntryCheckNotesAndPregnancy) {
  const std::u16string disease = u"주상병코드가 올바르지않습니다.";
  const std::u16string pharmacist = u"조제약사번호가 올바르지않습니다.";
  const std::u16string prescriber = u"의사면허번호가 올바르지않습니다.";
  struct Case {
    const char* fax;
    const char16_t* side;
    std::u16string note;
    bool label;
    const char16_t* pregnancy;
  } cases[] = {
      {"NNY", u"P", disease + u" " + pharmacist, true, u"임부"},
      {"NNN", u"M", disease + u" " + prescriber, false, u""},
      {"NYY", u"P", disease, true, u"임부"},
      {"YNN", u"P", pharmacist, true, u"비임부"},
      {"YN", u"M", prescriber, false, u""},
      {"YYY", u"X", u"", true, u""},
      {"", u"P", u"", true, u""},
      {"NN", u"P", disease + u" " + pharmacist, true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fax);
    EXPECT_EQ(EntryCheckText(c.fax, c.side), c.note);
    const PregnancyCell cell = PregnancyText(c.fax, c.side);
    EXPECT_EQ(cell.showLabel, c.label);
    EXPECT_EQ(cell.value, c.pregnancy);
  }
}

TEST(ResultCells, ColourReferencesAndTexts) {
  // A colour reference is read with its low byte as red, so 0xCCFFFF becomes #FFFFCC.
  EXPECT_EQ(ui::FromColorRef(0xCCFFFF), QColor(QStringLiteral("#FFFFCC")));
  EXPECT_EQ(ui::FromColorRef(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(ui::FromColorRef(0xE4CFB5), QColor(0xB5, 0xCF, 0xE4));

  // 200 CP949 bytes: a Hangul syllable takes two.
  const std::u16string long250(250, u'가');
  // 250 Hangul syllables take 500 bytes, and the cut keeps the first 100 (200 bytes).
  EXPECT_EQ(CutReasonText(long250), std::u16string(100, u'가'));
  std::u16string straddling(199, u'a');
  straddling += u"가";  // its second byte would be the 201st: it goes whole
  EXPECT_EQ(CutReasonText(straddling), std::u16string(199, u'a'));
  std::u16string pair(200, u'a');
  pair += u"\U0001F600";  // a surrogate pair past the limit goes whole
  EXPECT_EQ(CutReasonText(pair), std::u16string(200, u'a'));
  // One Hangul syllable counts two bytes and a Latin letter one, so the total is 3.
  EXPECT_EQ(Cp949Length(u"가a"), 3u);
  // Only the characters that have no CP949 form are returned, in order. Hangul, Latin letters and
  // the question mark are dropped.
  EXPECT_EQ(WithoutCp949Form(u"가\U0001F600a\u2603\U0001F600?"), u"\U0001F600\u2603");

  // A closing bracket before the opening one does not make a marked run.
  EXPECT_FALSE(SplitBracketRun(u"]먼저[").marked);
  // Only the first bracketed run is split off, and later brackets stay in the rest.
  const BracketRun run = SplitBracketRun(u"[A] [B] c");
  EXPECT_EQ(run.bracket, u"[A]");
  EXPECT_EQ(run.rest, u" [B] c");
}

TEST(DetailServices, EachServiceOpensItsPage) {
  struct Expected {
    const char16_t* name;
    const char16_t* opened;
  } expected[] = {
      {u"DUR 약품조회", u"drug search"},
      {u"각종급여기준정보", u"MP00000075"},
      {u"심사기준", u"MP00000141"},
      {u"개인투약 이력조회", u"medication history"},
      {u"DUR자료실", u"MP00000192"},
      {u"DUR공지사항", u"MP00000171"},
      {u"DUR교육", u"MP00000203"},
      {u"비급여의약품", u"MP00000236"},
      {u"병용연령금기의약품", u"MP00000232"},
      {u"임부금기의약품", u"MP00000233"},
      {u"비용효과적인함량의약품", u"MP00000234"},
      {u"안전성 서한", u"MP00000235"},
      {u"사용(급여)중지의약품(속보등)", u"MP00000733"},
      {u"효능군중복의약품", u"MP00000237"},
      {u"용량주의/투여기간주의의약품", u"MP00001058"},
      {u"분할주의의약품", u"MP10000037"},
      {u"노인주의의약품", u"MP10000036"},
      {u"약국판매의약품", u"MP00000644"},
  };
  // The service list must have exactly these entries in this order. Each name opens exactly one
  // target, either a named page or an MP page code.
  ASSERT_EQ(std::size(expected), kDetailServices.size());
  tvxtest::EnsureWidgetApp();
  resultstest::FakeReasonLibrary library("");
  // The service runner reaches the reason library through this host, so the host is set before any
  // service runs and cleared at the end.
  SetReasonLibraryHost(&library);
  for (size_t i = 0; i < kDetailServices.size(); ++i) {
    EXPECT_EQ(kDetailServices[i].name, std::u16string(expected[i].name)) << "list order";
    resultstest::RecordingOpener opener;
    ASSERT_TRUE(RunDetailService(expected[i].name, opener, nullptr));
    EXPECT_EQ(opener.opened, std::vector<std::u16string>{expected[i].opened}) << i;
  }
  resultstest::RecordingOpener opener;
  // Names must match exactly. With an extra space, no service is found and nothing is opened.
  EXPECT_FALSE(RunDetailService(u"DUR 약품 조회", opener, nullptr));
  EXPECT_TRUE(opener.opened.empty());
  // The library's popup is deleted here, by the test, before the host is unregistered.
  delete library.popup;
  SetReasonLibraryHost(nullptr);
}

TEST(ResultWindowLayout, ResizeAndFit) {
  const ResultWindowRects opening = TemplateRects();
  EXPECT_EQ(opening.client.size(), QSize(1039, 727));
  // Shrinking the client from 1039 × 727 to 800 × 600 takes 239 pixels off the width and 127 off
  // the height.
  const ResultWindowRects small = ResizeRects(opening, QSize(800, 600));
  const auto corner = [](const QRect& r, QSize client) {
    return QPoint(client.width() - r.left(), client.height() - r.top());
  };
  // The buttons keep their size and their offset from the bottom-right corner of the client.
  for (const auto& [was, now] : {std::pair{opening.okButton, small.okButton},
                                 {opening.cancelButton, small.cancelButton},
                                 {opening.updateButton, small.updateButton},
                                 {opening.reasonButton, small.reasonButton}}) {
    EXPECT_EQ(corner(now, QSize(800, 600)), corner(was, opening.client.size()));
    EXPECT_EQ(now.size(), was.size());
  }
  // The boxes along the bottom keep their left edge and their distance from the bottom.
  for (const auto& [was, now] : {std::pair{opening.batchBox, small.batchBox},
                                 {opening.codeRBox, small.codeRBox},
                                 {opening.previousBox, small.previousBox},
                                 {opening.status, small.status}}) {
    EXPECT_EQ(600 - now.top(), 727 - was.top());
    EXPECT_EQ(now.left(), was.left());
  }
  // The top grid takes up the whole change in both directions. The detail grid moves up by 127
  // pixels and keeps its height.
  EXPECT_EQ(small.topGrid.topLeft(), opening.topGrid.topLeft());
  EXPECT_EQ(small.topGrid.size(), opening.topGrid.size() - QSize(239, 127));
  EXPECT_EQ(small.detailGrid.top(), opening.detailGrid.top() - 127);
  EXPECT_EQ(small.detailGrid.height(), opening.detailGrid.height());
}

TEST(ResultWindowLayout, AWindowIsPlacedWithItsFrameInsideTheScreensAvailableArea) {
  const QMargins none;
  const QMargins openbox(1, 20, 1, 5);
  const QMargins usual(4, 24, 4, 4);
  struct Case {
    const char* name;
    QSize wanted;
    QRect available;
    QMargins frame;
    QSize client;
    QPoint frameTopLeft;
  } cases[] = {
      // Room enough: the window as wanted, centred as it is while its frame is not known.
      {"fits, no frame yet", {1039, 727}, {0, 0, 1280, 1024}, none, {1039, 727}, {121, 149}},
      {"fits, framed", {1039, 727}, {0, 0, 1280, 1024}, openbox, {1039, 727}, {120, 136}},
      // Too wide for 1024: the frame's width comes off, the frame is centred.
      {"too wide, framed", {1039, 727}, {0, 0, 1024, 768}, openbox, {1022, 727}, {0, 8}},
      // Too wide and not framed yet: room for a usual frame is left where the window would not leave it
      // (here also above and below).
      {"too wide, no frame yet", {1039, 727}, {0, 0, 1024, 768}, none, {1016, 727}, {0, 7}},
      // A low screen with a panel above: the area starts below it.
      {"too low under a panel", {807, 680}, {0, 32, 1024, 568}, openbox, {807, 543}, {108, 32}},
      {"too low, no frame yet", {807, 680}, {0, 0, 1024, 600}, none, {807, 572}, {109, 0}},
      // A second screen to the right.
      {"second screen", {801, 601}, {1280, 0, 1920, 1080}, none, {801, 601}, {1280 + 560, 240}},
  };
  for (const Case& c : cases) {
    const ScreenPlace place = PlaceOnScreen(c.wanted, c.available, c.frame, usual);
    EXPECT_EQ(place.client, c.client) << c.name;
    EXPECT_EQ(place.frameTopLeft, c.frameTopLeft) << c.name;
    // The frame, the known one or else a usual one, stays inside the area.
    const QMargins frame = c.frame.isNull() ? usual : c.frame;
    EXPECT_TRUE(c.available.contains(QRect(place.frameTopLeft, place.client.grownBy(frame)))) << c.name;
  }
}

}  // namespace
