// The drug search over a fixture drug database made here (names holding "'", "%" and "_"), the code
// check and the page address, the tray's search dialog, the result window's search pop-up, and the
// drug-information page in a recording web view.
#include "dialogs/drugs/DrugSearch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "dialogs/drugs/DrugBottomGrid.h"
#include "dialogs/drugs/DrugInfoDlg.h"
#include "dialogs/drugs/DrugTopGrid.h"
#include "dialogs/drugs/MediInfoDlg.h"
#include "dialogs/drugs/PopDrugInfoDlg.h"
#include "dialogs/install/LookupWindows.h"
#include "dialogs/install/ReasonLibraryWindows.h"
#include "dialogs/lookups/MediHistNTmpCert.h"
#include "net/pages/MediInfoPage.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/ui/support/FakeWebView.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/controls/WebViewFactory.h"
#include "ui/messages/QtText.h"

using namespace dialogs;
using results::CDrugItem;

namespace {

using Codes = std::vector<std::u16string>;

// The common start of the no-database message. The tray's dialog ends it with "하세요." and the
// pop-up with "하여 주십시요.", so tests append the ending they expect.
const char* const kNoDbText =
    "의약품 DB가 존재하지 않습니다.\n약품정보 조회 작업 수행을 위해서는\n약품코드를 직접 입력";

// Runs `act` on the modal window once its loop runs.
void OnModal(std::function<void(QWidget*)> act) {
  // A zero-delay single shot runs on the next event loop pass, which is the modal exec started by
  // the call made right after OnModal. It must therefore be registered before that call. ASSERT_NE
  // only leaves the lambda.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

// Each test gets a temporary home with an ini and a fresh medi.db, and web views built as
// FakeWebView. The global drug lists start and end empty, and the destructor resets the page
// opener and view factory so nothing carries into the next test.
class DrugSearchTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  DrugSearchTest() {
    // The ini must exist before Initialize reads it. Its base, with a trailing slash, yields the
    // addresses expected later without that slash.
    m_home.write("tarvenix.ini", "[Server]\r\nMediInfoURL=https://drug.example/\r\n");
    EXPECT_TRUE(core::g_cfgDur.Initialize());
    core::CppSQLite3DB db;
    // The fixture creates the database itself; SearchDrugs is expected never to create one.
    db.open(MediDbPath());
    db.execDML("CREATE TABLE tbjbd40(medc_cd TEXT, artcnm TEXT, gnl_nm_cd TEXT)");
    // 123641900 holds 641900 in the middle, to show codes match only as a prefix. The twin row
    // checks DISTINCT. The "'", "%" and "_" in names check that typed characters are matched
    // literally.
    const char* rows[][3] = {
        {"641900010", "타이레놀정500mg", "100101ATB"},   {"641900020", "타이레놀's 100%정", "100102ATB"},
        {"641900020", "타이레놀's 100%정", "100102ATB"},  // the same row twice
        {"123641900", "아스피린장용정", "200201ATB"},    {"655500030", "50_50 연고", "300301AOI"},
    };
    for (const auto& row : rows)
      db.execDML("INSERT INTO tbjbd40 VALUES(?, ?, ?)", {row[0], row[1], row[2]});
    // Every web view made by the dialogs records its navigations instead of loading anything.
    ui::SetWebViewFactory([](QWidget* parent) { return new tvxtest::FakeWebView(parent); });
    results::g_drugItems.clear();
    results::g_drugPairs.clear();
  }
  ~DrugSearchTest() override {
    // Empty functions restore the default opener and factory.
    ui::SetPageOpener({});
    ui::SetWebViewFactory({});
    results::g_drugItems.clear();
    results::g_drugPairs.clear();
  }

  static Codes CodesOf(const std::vector<CDrugItem>& items) {
    Codes codes;
    for (const CDrugItem& item : items)
      codes.push_back(item.m_strCode);
    return codes;
  }

  // qobject_cast yields null for anything but a QLineEdit, so this applies only to edit controls.
  static void SetText(QWidget* edit, const std::u16string& text) {
    qobject_cast<QLineEdit*>(edit)->setText(ui::ToQString(text));
  }
  static std::u16string TextOf(QWidget* edit) {
    return ui::FromQString(qobject_cast<QLineEdit*>(edit)->text());
  }
  static void Click(QWidget* button) { qobject_cast<QPushButton*>(button)->click(); }
  // Clicks the cell's centre in viewport coordinates, so the click passes through the view's mouse
  // handling as a user's would.
  static void ClickCell(QTableWidget& grid, int row, int column) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualItemRect(grid.item(row, column)).center());
  }

  tvxtest::TempHome m_home;
  tvxtest::RecordingMessageSink m_sink;
  tvxtest::ScopedMessageSink m_scopedSink{m_sink};
  Codes m_opened;  // the pages the dialogs asked for
  // Records each code a dialog asks to open, so tests see which codes the OK buttons accepted.
  DrugPageOpener m_recordPage = [this](const std::u16string& code) {
    m_opened.push_back(code);
  };
};

// "5_" finds nothing: taken as a wildcard it would match "50_50 연고", but that name holds "0_", not
// "5_". A lone backslash also finds nothing and still ends kDone.
TEST_F(DrugSearchTest, FindsCodesByPrefixAndNamesByContentEachTypedCharacterMeaningItself) {
  struct Case {
    const char16_t* text;
    Codes codes;
  } cases[] = {
      {u"6419", {u"641900010", u"641900020"}},  // not 123641900: codes match from the start
      {u"3641", {}},
      {u"타이레놀", {u"641900010", u"641900020"}},  // DISTINCT: the twin row once
      {u"장용", {u"123641900"}},
      {u"'", {u"641900020"}},
      {u"%", {u"641900020"}},
      {u"_", {u"655500030"}},
      {u"5_", {}},
      {u"\\", {}},
      {u"없는 약", {}},
  };
  for (const Case& c : cases) {
    std::vector<CDrugItem> hits;
    const DrugSearchOutcome outcome = SearchDrugs(MediDbPath(), c.text, hits);
    EXPECT_EQ(outcome.status, DrugSearchOutcome::kDone) << plat::Utf16ToUtf8(c.text);
    EXPECT_EQ(CodesOf(hits), c.codes) << plat::Utf16ToUtf8(c.text);
  }
  std::vector<CDrugItem> hits;
  // "100%" matches only the name holding that exact text. The ingredient comes from gnl_nm_cd, and
  // m_strExtra is left empty.
  SearchDrugs(MediDbPath(), u"100%", hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].m_strName, u"타이레놀's 100%정");
  EXPECT_EQ(hits[0].m_strIngredient, u"100102ATB");
  EXPECT_TRUE(hits[0].m_strExtra.empty());
}

TEST_F(DrugSearchTest, AMissingOrBrokenDatabaseIsReportedAndNeverCreated) {
  std::vector<CDrugItem> hits;
  // A path that does not exist is reported as kNoDatabase, and the file is still absent
  // afterwards.
  EXPECT_EQ(SearchDrugs(m_home.file("none.db"), u"타이", hits).status, DrugSearchOutcome::kNoDatabase);
  EXPECT_FALSE(std::filesystem::exists(m_home.file("none.db")));
  // An empty file opens as an empty SQLite database, so the query fails with "no such table" and
  // SQLite's generic error code 1.
  m_home.write("empty.db", "");
  const DrugSearchOutcome broken = SearchDrugs(m_home.file("empty.db"), u"타이", hits);
  ASSERT_EQ(broken.status, DrugSearchOutcome::kDbError);
  EXPECT_EQ(broken.errorCode, 1);
  EXPECT_NE(broken.errorMessage.find("no such table: tbjbd40"), std::string::npos);
  // The user text begins with the code line and then the message line.
  EXPECT_EQ(DrugDbErrorText(broken).rfind(u"오류코드 : 1\n오류메세지 : ", 0), 0u);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(MediDbPath(), m_home.path() + "/medi.db");
}

// Leading and trailing whitespace, including tab, CR and LF, is trimmed. Exactly nine characters
// are then required, and whitespace alone counts as empty. The code is written out only on kOk.
TEST_F(DrugSearchTest, ACodeIsTrimmedAndMustHaveNineCharacters) {
  struct Case {
    const char16_t* typed;
    DrugCodeCheck check;
    const char16_t* code;
  } cases[] = {
      {u" 123456789 ", DrugCodeCheck::kOk, u"123456789"},
      {u"\t641900010\r\n", DrugCodeCheck::kOk, u"641900010"},
      {u"12345678", DrugCodeCheck::kWrongLength, u""},
      {u"1234567890", DrugCodeCheck::kWrongLength, u""},
      {u"   ", DrugCodeCheck::kEmpty, u""},
      {u"", DrugCodeCheck::kEmpty, u""},
  };
  for (const Case& c : cases) {
    std::u16string code;
    EXPECT_EQ(CheckDrugCode(c.typed, code), c.check) << plat::Utf16ToUtf8(c.typed);
    if (c.check == DrugCodeCheck::kOk) {
      EXPECT_EQ(code, c.code);
    }
  }
  EXPECT_EQ(DrugCodeRefusal(DrugCodeCheck::kEmpty), u"선택하거나 입력한 약품코드가 없습니다.");
  EXPECT_EQ(DrugCodeRefusal(DrugCodeCheck::kWrongLength),
            u"약품코드 길이가 맞지 않습니다.\n약품코드를 다시 확인해 주십시오.");
}

// The base must start with https in any case and have a host and no space; any other base gives an
// empty address. One trailing slash is dropped. The code is percent-encoded: space is %20, & is
// %26, = is %3D, and non-ASCII characters become their UTF-8 bytes.
TEST_F(DrugSearchTest, ThePageAddressIsAnHttpsBaseWithTheFixedPathAndTheCodeEncoded) {
  const std::string path = "/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=";
  struct Case {
    const char* base;
    const char* code;
    std::string address;
  } cases[] = {
      {"https://drug.example", "641900010", "https://drug.example" + path + "641900010"},
      {"HTTPS://drug.example/", "641900010", "HTTPS://drug.example" + path + "641900010"},
      {"https://drug.example", "6419 0&x=1", "https://drug.example" + path + "6419%200%26x%3D1"},
      {"https://drug.example", "약", "https://drug.example" + path + "%EC%95%BD"},
      {"http://drug.example", "641900010", ""},
      {"file:///etc", "641900010", ""},
      {"https://", "641900010", ""},
      {"https://drug.example/a b", "641900010", ""},
      {"", "641900010", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(net::MediInfoPageAddress(c.base, c.code), c.address) << c.base << " " << c.code;
}

// The three columns share the viewport width minus the scroll bar extent, with the first taking
// 20/70. For example, 700 pixels available gives the first column 200. This holds at the opening
// size and after each resize.
TEST_F(DrugSearchTest, TheTraysSearchListSharesItsWidthOutOnceLaidOutAndOnEveryResize) {
  CDrugInfoDlg dialog(nullptr, m_recordPage);
  // OnInitDialog runs while the dialog has no real size yet, so the first layout must still be
  // corrected once shown.
  dialog.OnInitDialog();  // before the dialog has its size, as the tray opens it
  dialog.show();
  QApplication::processEvents();
  ui::CExListCtrl* list = dialog.List();
  SetText(dialog.Control(CDrugInfoDlg::kSearchTextId), u"타이레놀");
  Click(dialog.Control(CDrugInfoDlg::kSearchId));
  ASSERT_EQ(list->GetItemCount(), 2);
  for (const QSize size : {dialog.size(), QSize(900, 600), QSize(480, 380)}) {
    SCOPED_TRACE(size.width());
    dialog.resize(size);
    QApplication::processEvents();
    const int available =
        list->viewport()->width() - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), available);
    EXPECT_EQ(list->columnWidth(0), available * 20 / 70);
    for (const std::string& problem : uitest::CellsCutOff(*list))
      ADD_FAILURE() << "cut off: " << problem;
  }
}

TEST_F(DrugSearchTest, TheTraysSearchListsHitsAndOpensThePageOfTheClickedOrTypedCode) {
  CDrugInfoDlg dialog(nullptr, m_recordPage);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("약품조회"));
  // OnInitDialog returns false; the tray command test shows the focus it sets is on the search
  // text.
  EXPECT_FALSE(dialog.OnInitDialog());
  ui::CExListCtrl* list = dialog.List();
  dialog.show();

  // A search with no text shows the first box and lists nothing.
  Click(dialog.Control(CDrugInfoDlg::kSearchId));
  SetText(dialog.Control(CDrugInfoDlg::kSearchTextId), u"타이레놀");
  Click(dialog.Control(CDrugInfoDlg::kSearchId));
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(1, 1), u"타이레놀's 100%정");
  EXPECT_EQ(list->GetItemText(1, 2), u"100102ATB");
  // Clicking a row's name cell puts that row's code into the code box.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(1, 1)).center());
  EXPECT_EQ(TextOf(dialog.Control(CDrugInfoDlg::kCodeId)), u"641900020");
  // Three OKs: the clicked code opens, " 123456789 " opens trimmed, and "12345678" is refused with
  // the length box, so two codes were opened.
  Click(dialog.Control(CDrugInfoDlg::kOkId));
  SetText(dialog.Control(CDrugInfoDlg::kCodeId), u" 123456789 ");
  Click(dialog.Control(CDrugInfoDlg::kOkId));
  SetText(dialog.Control(CDrugInfoDlg::kCodeId), u"12345678");
  Click(dialog.Control(CDrugInfoDlg::kOkId));
  EXPECT_EQ(m_opened, (Codes{u"641900020", u"123456789"}));
  // m_strDrugCode holds the last accepted code, and the dialog stays open after OK.
  EXPECT_EQ(dialog.m_strDrugCode, u"123456789");
  EXPECT_TRUE(dialog.isVisible()) << "the search stays open";

  // A new search clears the accepted code.
  SetText(dialog.Control(CDrugInfoDlg::kSearchTextId), u"'");
  Click(dialog.Control(CDrugInfoDlg::kSearchId));
  EXPECT_EQ(list->GetItemCount(), 1);
  EXPECT_TRUE(dialog.m_strDrugCode.empty());
  // With the database gone, a search empties the list and shows the no-database box.
  std::filesystem::remove(MediDbPath());
  Click(dialog.Control(CDrugInfoDlg::kSearchId));
  EXPECT_EQ(list->GetItemCount(), 0);
  // Three boxes in order: no search text, wrong length, no database.
  ASSERT_EQ(m_sink.shown.size(), 3u);
  EXPECT_EQ(m_sink.shown[0].text, u"약품명이나 약품코드를 입력하세요.");
  EXPECT_EQ(m_sink.shown[1].text, u"약품코드 길이가 맞지 않습니다.\n약품코드를 다시 확인해 주십시오.");
  EXPECT_EQ(m_sink.shown[2].text, plat::Utf8ToUtf16(std::string(kNoDbText) + "하세요."));
}

// The boxes of both searches are the program's system boxes: their one button reads "확   인", as in
// every other box of the program, never Qt's English "OK".
TEST_F(DrugSearchTest, TheSearchesBoxesSayOkInKorean) {
  CDrugInfoDlg tray(nullptr, m_recordPage);
  tray.OnInitDialog();
  const QPointer<CPopDrugInfoDlg> popupOpen = CPopDrugInfoDlg::Open(nullptr, m_recordPage);
  ASSERT_TRUE(popupOpen);
  CPopDrugInfoDlg& popup = *popupOpen;
  // With no sink, real message boxes appear, so OnModal must find them and press Return to end
  // each one.
  ui::SetMessageSink(nullptr);  // the boxes as the program shows them
  struct Case {
    const char* what;
    QWidget* dialog;
    QWidget* button;  // pressed with the boxes below as they are
    QWidget* text;
    const char16_t* shown;
  } cases[] = {
      {"the tray's search without a text", &tray, tray.Control(CDrugInfoDlg::kSearchId),
       tray.Control(CDrugInfoDlg::kSearchTextId), u"약품명이나 약품코드를 입력하세요."},
      {"the tray's search without a code", &tray, tray.Control(CDrugInfoDlg::kOkId),
       tray.Control(CDrugInfoDlg::kCodeId), u"선택하거나 입력한 약품코드가 없습니다."},
      {"the pop-up's search without a text", &popup, popup.Control(CPopDrugInfoDlg::kSearchId),
       popup.Control(CPopDrugInfoDlg::kSearchTextId), u"약품명이나 약품코드를 입력하여 주십시요."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.dialog->show();
    SetText(c.text, u"");
    bool seen = false;
    // Registered before the click, because the click enters the box's own modal loop.
    OnModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(ui::FromQString(box->text()), c.shown);
      ASSERT_EQ(box->buttons().size(), 1);
      EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("확   인"));
      QTest::keyClick(box, Qt::Key_Return);
    });
    Click(c.button);
    EXPECT_TRUE(seen);
    // Return closed the box, leaving no modal window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // The sink is restored before the pop-up goes. The pop-up deletes itself once posted deletions
  // run, so the QPointer becomes null.
  ui::SetMessageSink(&m_sink);
  popup.reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(popupOpen);
}

TEST_F(DrugSearchTest, ThePopUpListsPairsAndHitsAndFillsItsBoxesFromTheGrids) {
  // Each pair's first drug fills column 1 of the top grid and its second drug column 2. Column 0
  // holds the row number from 1.
  results::g_drugPairs.push_back(
      {{u"641900010", u"타이레놀정500mg", u"", u""}, {u"123641900", u"아스피린장용정", u"", u""}});
  results::g_drugPairs.push_back(
      {{u"655500030", u"50_50 연고", u"", u""}, {u"641900020", u"타이레놀's 100%정", u"", u""}});
  QPointer<CPopDrugInfoDlg> popup = CPopDrugInfoDlg::Open(nullptr, m_recordPage);
  ASSERT_TRUE(popup);
  EXPECT_EQ(g_pPopDrugInfoDlg, popup.data());
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("DUR 약품조회"));
  EXPECT_FALSE(popup->isModal());
  CDrugTopGrid& top = *popup->TopGrid();
  CDrugBottomGrid& bottom = *popup->BottomGrid();
  ASSERT_EQ(top.rowCount(), 2);
  EXPECT_EQ(top.horizontalHeaderItem(1)->text(), QStringLiteral("입력약품"));
  EXPECT_EQ(top.item(1, 0)->text(), QStringLiteral("2"));
  EXPECT_EQ(top.item(1, 2)->text(), QStringLiteral("타이레놀's 100%정"));
  EXPECT_EQ(bottom.rowCount(), 0);

  // Column 0 is skipped, so the search text stays empty.
  ClickCell(top, 0, 0);  // the number column is passed over
  EXPECT_TRUE(TextOf(popup->Control(CPopDrugInfoDlg::kSearchTextId)).empty());
  // A name cell copies that name into the search text.
  ClickCell(top, 1, 2);
  EXPECT_EQ(TextOf(popup->Control(CPopDrugInfoDlg::kSearchTextId)), u"타이레놀's 100%정");
  // A search fills the global hits and the bottom grid, and puts the first hit's code in the code
  // box.
  Click(popup->Control(CPopDrugInfoDlg::kSearchId));
  ASSERT_EQ(results::g_drugItems.size(), 1u);
  ASSERT_EQ(bottom.rowCount(), 1);
  EXPECT_EQ(TextOf(popup->Control(CPopDrugInfoDlg::kCodeId)), u"641900020") << "the first hit";

  // Two hits; the code box takes the first, and clicking row 1's name cell replaces it with that
  // row's code.
  SetText(popup->Control(CPopDrugInfoDlg::kSearchTextId), u"타이레놀");
  Click(popup->Control(CPopDrugInfoDlg::kSearchId));
  ASSERT_EQ(bottom.rowCount(), 2);
  EXPECT_EQ(bottom.item(1, 1)->text(), QStringLiteral("타이레놀's 100%정"));
  EXPECT_EQ(TextOf(popup->Control(CPopDrugInfoDlg::kCodeId)), u"641900010");
  ClickCell(bottom, 1, 2);
  EXPECT_EQ(TextOf(popup->Control(CPopDrugInfoDlg::kCodeId)), u"641900020");
  // OK hands the code box's code to the opener.
  Click(popup->Control(CPopDrugInfoDlg::kOkId));
  EXPECT_EQ(m_opened, Codes{u"641900020"});

  // No hits: the grid empties, the code box keeps its code.
  SetText(popup->Control(CPopDrugInfoDlg::kSearchTextId), u"없는 약");
  Click(popup->Control(CPopDrugInfoDlg::kSearchId));
  EXPECT_EQ(bottom.rowCount(), 0);
  EXPECT_EQ(TextOf(popup->Control(CPopDrugInfoDlg::kCodeId)), u"641900020");
  // An empty search and a ten-character code give exactly these two boxes.
  SetText(popup->Control(CPopDrugInfoDlg::kSearchTextId), u"");
  Click(popup->Control(CPopDrugInfoDlg::kSearchId));
  SetText(popup->Control(CPopDrugInfoDlg::kCodeId), u"1234567890");
  Click(popup->Control(CPopDrugInfoDlg::kOkId));
  EXPECT_EQ(m_sink.Texts(), (std::vector<std::u16string>{
                                u"약품명이나 약품코드를 입력하여 주십시요.",
                                u"약품코드 길이가 맞지 않습니다.\n약품코드를 다시 확인해 주십시오."}));
  popup->close();
}

TEST_F(DrugSearchTest, ThePopUpIsSingleAndOnlyItsCloseBoxEmptiesTheHits) {
  QWidget resultGrid;
  dialogs::ReasonLibraryWindows host;
  // OpenDrugSearch answers true only when it creates the pop-up. g_pPopDrugInfoDlg points to the
  // open one, and it is parented to the given window.
  ASSERT_TRUE(host.OpenDrugSearch(&resultGrid));
  QPointer<CPopDrugInfoDlg> first = g_pPopDrugInfoDlg;
  EXPECT_FALSE(host.OpenDrugSearch(&resultGrid)) << "two openings, one pop-up";
  EXPECT_EQ(g_pPopDrugInfoDlg, first.data());
  EXPECT_EQ(first->parentWidget(), &resultGrid);

  SetText(first->Control(CPopDrugInfoDlg::kSearchTextId), u"타이레놀");
  Click(first->Control(CPopDrugInfoDlg::kSearchId));
  ASSERT_EQ(results::g_drugItems.size(), 2u);
  // "닫기": the pop-up goes, the hits stay.
  Click(first->Control(CPopDrugInfoDlg::kCancelId));
  EXPECT_EQ(g_pPopDrugInfoDlg, nullptr);
  // The pop-up is deleted only once deferred deletions run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(results::g_drugItems.size(), 2u);

  // The close box: the hits go too.
  ASSERT_TRUE(host.OpenDrugSearch(&resultGrid));
  QPointer<CPopDrugInfoDlg> second = g_pPopDrugInfoDlg;
  // close(), unlike Cancel, also empties the hits.
  second->close();
  EXPECT_EQ(g_pPopDrugInfoDlg, nullptr);
  EXPECT_TRUE(results::g_drugItems.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());

  // A missing database leaves the hits of the last search.
  results::g_drugItems.push_back({u"641900010", u"타이레놀정500mg", u"100101ATB", u""});
  ASSERT_TRUE(host.OpenDrugSearch(&resultGrid));
  std::filesystem::remove(MediDbPath());
  SetText(g_pPopDrugInfoDlg->Control(CPopDrugInfoDlg::kSearchTextId), u"타이");
  Click(g_pPopDrugInfoDlg->Control(CPopDrugInfoDlg::kSearchId));
  EXPECT_EQ(results::g_drugItems.size(), 1u);
  EXPECT_EQ(m_sink.Texts(),
            std::vector<std::u16string>{plat::Utf8ToUtf16(std::string(kNoDbText) + "하여 주십시요.")});
  // The parent takes the open pop-up with it.
}

// The modal page is checked from inside its loop: no parent, stays on top, and centred on the
// primary screen. A 1920×1080 screen and an 800×600 page give (560, 240). It loads the encoded
// address once, with no post data.
TEST_F(DrugSearchTest, TheDrugPageIsCentredOnTopAndLoadsTheEncodedAddress) {
  LookupWindows lookups;
  bool checked = false;
  OnModal([&](QWidget* modal) {
    auto* page = qobject_cast<CMediInfoDlg*>(modal);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("약품정보조회"));
    EXPECT_EQ(page->parentWidget(), nullptr);
    EXPECT_TRUE(page->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(page->pos(),
              QPoint(screen.width() / 2 - page->width() / 2, screen.height() / 2 - page->height() / 2));
    auto* view = dynamic_cast<tvxtest::FakeWebView*>(page->Browser());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->navigations.size(), 1u);
    EXPECT_EQ(view->navigations[0].url,
              u"https://drug.example/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=6419%2000%26a%3D1");
    EXPECT_TRUE(view->navigations[0].postData.empty());
    checked = true;
    page->close();
  });
  EXPECT_TRUE(lookups.ShowMediInfo(u"6419 00&a=1"));
  EXPECT_TRUE(checked);

  // Without an https base no page loads.
  core::g_cfgDur.Update([](core::CDurCfg& cfg) {
    cfg.m_strMediInfoUrl = u"http://drug.example";
    return true;
  });
  CMediInfoDlg page;
  page.m_strDrugCode = u"641900010";
  page.OnInitDialog();
  EXPECT_TRUE(page.PageAddress().empty());
  EXPECT_TRUE(dynamic_cast<tvxtest::FakeWebView*>(page.Browser())->navigations.empty());
}

// Without a browser, or when the browser loses the page while it is open, the user reads that the
// page cannot be shown and the automation member answers false.
TEST_F(DrugSearchTest, ADrugPageThatCannotBeShownIsSaidAndAnsweredFalse) {
  // The first pass fires the view's pageLost while the page is modal; the second builds no view at
  // all. Both give false and one unavailable-page box.
  for (const bool withBrowser : {true, false}) {
    SCOPED_TRACE(withBrowser ? "page lost while open" : "no browser");
    m_sink.shown.clear();
    if (!withBrowser)
      ui::SetWebViewFactory([](QWidget*) { return nullptr; });
    bool pageOpened = false;
    if (withBrowser) {
      OnModal([&](QWidget* modal) {
        auto* page = qobject_cast<CMediInfoDlg*>(modal);
        ASSERT_NE(page, nullptr);
        auto* view = dynamic_cast<tvxtest::FakeWebView*>(page->Browser());
        ASSERT_NE(view, nullptr);
        // The dialog must have set the pageLost callback before its loop runs.
        ASSERT_TRUE(view->pageLost);
        pageOpened = true;
        view->pageLost();
      });
    }
    LookupWindows lookups;
    EXPECT_FALSE(lookups.ShowMediInfo(u"641900010"));
    EXPECT_EQ(pageOpened, withBrowser);
    EXPECT_EQ(m_sink.Texts(), std::vector<std::u16string>{ui::kWebPageUnavailable});
    // Either way no modal window is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// Without a browser of its own (an installation without the web view module) the drug page, and the
// temporary certification's page, go to the desktop's browser: no window, no box, and the drug page's
// member answers that it was shown. Only when no browser takes the page is the user told.
TEST_F(DrugSearchTest, WithoutABrowserOfItsOwnAPageOpensInTheDesktopsBrowser) {
  // With no view built, each page's address goes to the page opener, whose result decides the
  // outcome.
  ui::SetWebViewFactory([](QWidget*) { return nullptr; });
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "the desktop's browser takes it" : "no browser takes it");
    m_sink.shown.clear();
    std::vector<std::u16string> handed;
    ui::SetPageOpener([&](const std::u16string& address) {
      handed.push_back(address);
      return taken;
    });
    LookupWindows lookups;
    EXPECT_EQ(lookups.ShowMediInfo(u"6419 00&a=1"), taken);
    dialogs::CMediHistNTmpCert certification(u"https://cert.example.test/page");
    // The certification page answers kShownElsewhere when the opener takes its address, and
    // kNotShown otherwise.
    EXPECT_EQ(certification.DoModal(),
              taken ? dialogs::CMediHistNTmpCert::kShownElsewhere : dialogs::CMediHistNTmpCert::kNotShown);
    EXPECT_EQ(
        handed,
        (std::vector<std::u16string>{
            u"https://drug.example/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=6419%2000%26a%3D1",
            u"https://cert.example.test/page"}));
    // Only refused hand-offs show a box, one for each of the two pages.
    EXPECT_EQ(m_sink.Texts(), taken
                                  ? std::vector<std::u16string>{}
                                  : std::vector<std::u16string>(2, std::u16string(ui::kWebPageUnavailable)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(DrugSearchTest, TheTrayCommandRunsTheSearchModally) {
  LookupWindows lookups;
  OnModal([](QWidget* modal) {
    ASSERT_NE(qobject_cast<CDrugInfoDlg*>(modal), nullptr);
    // The tray command opens the search with focus on the search text; closing it ends the modal
    // with Rejected.
    EXPECT_EQ(modal->focusWidget(), static_cast<CDrugInfoDlg*>(modal)->Control(CDrugInfoDlg::kSearchTextId));
    modal->close();
  });
  EXPECT_EQ(lookups.ShowDrugSearch(), QDialog::Rejected);
}

}  // namespace
