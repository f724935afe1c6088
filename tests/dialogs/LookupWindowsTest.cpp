// The look-up windows offscreen: the code dialog, the medication-history window and its pages, the
// allergy window with its edit window, the service's page, the chooser and the installed look-ups.
// Modal windows are answered from inside their own loops (a zero-time timer runs once the loop runs).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "dialogs/install/LookupWindows.h"
#include "dialogs/lookups/AllergySeftDlg.h"
#include "dialogs/lookups/AllergySeftModDlg.h"
#include "dialogs/lookups/InjectSMS.h"
#include "dialogs/lookups/InjectSeftDlg.h"
#include "dialogs/lookups/InjectSelectDlg.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "dialogs/lookups/MediHistNTmpCert.h"
#include "dialogs/lookups/ParticularDiseaseDlg.h"
#include "dialogs/lookups/PersonInjectHistoryInputDlg.h"
#include "tests/dialogs/LookupFixture.h"
#include "tests/support/widgets/FitCheck.h"
#include "tests/ui/support/FakeWebView.h"
#include "ui/controls/MultilineList.h"
#include "ui/controls/WebViewFactory.h"
#include "ui/messages/QtText.h"
#include "ui/popups/DataListDlg.h"
#include "ui/popups/PopupMessages.h"

namespace {

using dialogs::ControlOf;
using lookuptest::Reply;
using lookuptest::WireTable;

// Runs `answer` on the window that is modal once the next modal loop has started.
void WhenModal(std::function<void(QWidget&)> answer) {
  // A zero-time single shot fires only when an event loop processes timers. The caller starts a
  // modal loop right after queuing it, so `answer` runs inside that loop while the new window is
  // the active modal one. `answer` is moved into the lambda so it outlives this call.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    // A null here means no modal loop had started when the timer fired. The ASSERT only returns
    // from this lambda; the surrounding test keeps going and reports the failure.
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    answer(*modal);
  });
}

void Click(const QWidget& window, int id) {
  // The button is found by its control id, and a real left click is sent. The window's own clicked
  // handler then runs just as for a user's press. An unknown id fails with the id in the message.
  auto* button = ControlOf<QPushButton>(window, id);
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

std::vector<std::u16string> Row(const ui::CMultilineList& list, int row) {
  // Collects every column of one row in display order. GetCellText takes the column first and the
  // row second.
  std::vector<std::u16string> cells;
  for (int c = 0; c < list.GetColumnCount(); ++c)
    cells.push_back(list.GetCellText(c, row));
  return cells;
}

// Every web view the windows ask for is made by the factory below as a FakeWebView and recorded in
// m_views. Tests can then read where a view navigated or make it report a lost page. The fixture
// never deletes these views.
class LookupWindowsTest : public lookuptest::LookupTest {
 protected:
  void SetUp() override {
    LookupTest::SetUp();
    ui::SetWebViewFactory([this](QWidget* parent) {
      auto* view = new tvxtest::FakeWebView(parent);
      m_views.push_back(view);
      return view;
    });
  }
  void TearDown() override {
    // The factory and the installed look-up windows are cleared before the base TearDown. This
    // keeps a later test from reaching this test's fake views or windows. The base TearDown still
    // resets certificate access, the log sink and unsent mode.
    ui::SetWebViewFactory(nullptr);
    check::SetLookupDialogs(nullptr);
    LookupTest::TearDown();
  }
  std::vector<tvxtest::FakeWebView*> m_views;
};

// ---- the code dialog ----

class SmsDialogTest : public LookupWindowsTest {
 protected:
  // The fields must be set before OnInitDialog, because that call reads them into the title and
  // notice labels. The notice's "\r\n" comes out as a single "\n" in its label.
  void Prepare(dialogs::CInjectSMS& dialog) {
    dialog.m_strTitle = u"세리반 서비스 활용 안내";
    dialog.m_strNotice = u"안내\r\n둘째 줄";
    dialog.m_strJuminNo = u"8001011234567";
    dialog.m_strAdminCode = u"11111111";
    dialog.m_strLicenseNo = u"1234567";  // the code request is not validated
    dialog.m_strRequestType = u"7";
    dialog.m_strSixth = u"0";
    dialog.OnInitDialog();
  }
  // Driving the dialog from a fake clock lets the five-second spacing be crossed with Advance
  // instead of real waiting.
  plat::FakeClock m_clock;
};

TEST_F(SmsDialogTest, OpensWithTheCodeBoxAndOkDisabled) {
  // Before any code has been sent, the code box and OK are disabled. The window title is only the
  // service name, not the full title text.
  dialogs::CInjectSMS dialog(m_clock);
  Prepare(dialog);
  EXPECT_FALSE(ControlOf(dialog, dialogs::CInjectSMS::kCodeBox)->isEnabled());
  EXPECT_FALSE(ControlOf(dialog, dialogs::CInjectSMS::kOk)->isEnabled());
  EXPECT_EQ(ControlOf<QLabel>(dialog, dialogs::CInjectSMS::kTitle)->text(),
            QStringLiteral("세리반 서비스 활용 안내"));
  EXPECT_EQ(ControlOf<QLabel>(dialog, dialogs::CInjectSMS::kNotice)->text(), QStringLiteral("안내\n둘째 줄"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("세리반"));
}

TEST_F(SmsDialogTest, CodeRequestsAreSpacedByFiveSecondsOnTheClock) {
  net::g_bUnsentMode = true;  // not held back
  dialogs::CInjectSMS dialog(m_clock);
  Prepare(dialog);
  // The code request goes to the message code held in m_strMsgCode. Here that is R0100, whose rows
  // are read back below. Without it the request goes to N1400, as in the failure case.
  dialog.m_strMsgCode = "R0100";
  Click(dialog, dialogs::CInjectSMS::kSendCode);
  EXPECT_TRUE(ControlOf(dialog, dialogs::CInjectSMS::kOk)->isEnabled());
  EXPECT_TRUE(ControlOf(dialog, dialogs::CInjectSMS::kCodeBox)->isEnabled());
  EXPECT_EQ(ControlOf<QPushButton>(dialog, dialogs::CInjectSMS::kSendCode)->text(),
            QStringLiteral("인증번호 재전송"));
  // 4999 ms after the first send is still inside the spacing, so the next click only shows the
  // waiting notice. One more millisecond reaches exactly 5000, and that click is sent. The limit
  // therefore admits a gap equal to five seconds.
  m_clock.Advance(4999);
  Click(dialog, dialogs::CInjectSMS::kSendCode);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{
                         u"인증번호는 5초 간격으로 요청 가능합니다. 잠시 후 다시 눌러주세요."});
  m_clock.Advance(1);
  Click(dialog, dialogs::CInjectSMS::kSendCode);
  // Each sent request carries the resident number, the institution code, the licence as typed
  // (seven digits), request type "7", an empty fifth field and the sixth value. Exactly two
  // identical rows show that the refused click sent nothing.
  const std::vector<std::string> row = {kJumin, kAdmin, "1234567", "7", "", "0"};
  EXPECT_EQ(m_service.Script().FirstRows("R0100"), (std::vector<std::vector<std::string>>{row, row}));
  // The only box shown is the spacing notice, and the resend button stays usable after a send.
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(ControlOf(dialog, dialogs::CInjectSMS::kSendCode)->isEnabled());
}

TEST_F(SmsDialogTest, AFailedCodeRequestIsShownAndCancelsTheDialog) {
  // A failure reply carries code 30009 and a CP949 text. The dialog shows it as an error line,
  // "오류코드:<code>, <text>", and closes with IDCANCEL.
  m_service.Script().On("N1400", Reply::Failure("30009", plat::Utf8ToCp949("전송 실패")));
  dialogs::CInjectSMS dialog(m_clock);
  Prepare(dialog);
  // The sentinel -7 tells "the click left the result alone" apart from IDOK and IDCANCEL.
  dialog.setResult(-7);
  Click(dialog, dialogs::CInjectSMS::kSendCode);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{ErrorLine(30009, "전송 실패")});
  EXPECT_EQ(dialog.result(), ui::IDCANCEL);
}

TEST_F(SmsDialogTest, OnlyFiveDigitsAreAccepted) {
  // The cases trace the checks. "12345 " is accepted, so trailing blanks are dropped. " 1234"
  // still has five characters after that, passes the length check and is refused as non-numeric.
  // "1234" and "123456" fail on length, and "12a45" fails on digits. Each refusal text ends with a
  // space.
  const struct {
    const char* typed;
    const char16_t* refusal;  // null: accepted
    const char16_t* code;
  } cases[] = {
      {"12345", nullptr, u"12345"},
      {"12345 ", nullptr, u"12345"},
      {"1234", u"인증번호 5자리를 입력해주세요. ", nullptr},
      {"123456", u"인증번호 5자리를 입력해주세요. ", nullptr},
      {"12a45", u"인증번호가 숫자가 아닙니다. ", nullptr},
      {" 1234", u"인증번호가 숫자가 아닙니다. ", nullptr},
  };
  // Each case uses a fresh dialog and an emptied sink, so the shown texts belong to that case
  // only. A code has to be sent first because the code box is disabled until then.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    m_sink.shown.clear();
    dialogs::CInjectSMS dialog(m_clock);
    Prepare(dialog);
    Click(dialog, dialogs::CInjectSMS::kSendCode);
    auto* box = ControlOf<QLineEdit>(dialog, dialogs::CInjectSMS::kCodeBox);
    box->setText(QString::fromUtf8(c.typed));
    dialog.setResult(-7);
    Click(dialog, dialogs::CInjectSMS::kOk);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(Shown().empty());
      EXPECT_EQ(dialog.result(), ui::IDOK);
      EXPECT_EQ(dialog.m_strCode, c.code);
    } else {
      EXPECT_EQ(Shown(), std::vector<std::u16string>{c.refusal});
      // On a refusal the dialog stays open with the sentinel result. The whole typed text is
      // selected, so the next typing replaces it.
      EXPECT_EQ(dialog.result(), -7);
      EXPECT_EQ(box->selectedText(), box->text());
    }
  }
}

// ---- the medication-history window ----

TEST_F(LookupWindowsTest, TheHistoryWindowShowsThreePages) {
  // OnField answers only N1400 requests whose field 4 (index 3) is "2", the type sent below. The
  // status '2' reply carries three tables: medication rows of eleven fields, allergy rows and
  // herbal-medicine rows.
  m_service.Script().OnField(
      "N1400", 3, "2",
      Reply::Status(
          '2', {WireTable{{"20250110", "641", plat::Utf8ToCp949("가약"), "A1", plat::Utf8ToCp949("가성분"),
                           "10mg", "1", "3", "7", "", ""},
                          {"20250110", "642", plat::Utf8ToCp949("나약"), "B1", plat::Utf8ToCp949("나성분"),
                           "5mg", "2", "2", "3", "", ""}},
                WireTable{{plat::Utf8ToCp949("페니실린"), "20250102", plat::Utf8ToCp949("가나의원"), "", ""}},
                WireTable{{plat::Utf8ToCp949("인삼"), "20250103", plat::Utf8ToCp949("다라한의원"), "20250101",
                           "2025013"}}}));
  dialogs::CInjectSeftDlg window(kJumin, kAdmin, kLicence);
  // The request is sent before OnInitDialog so that the window fills its pages from the session's
  // stored answer. 0 means the exchange succeeded.
  ASSERT_EQ(window.Session().SendRequest("2", u"p"), 0);
  window.OnInitDialog();

  auto* tabs = ControlOf<QTabWidget>(window, dialogs::CInjectSeftDlg::kTabs);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("알러지·부작용 조회"));
  ui::CMultilineList& medication = *window.Page(0)->List();
  ASSERT_EQ(medication.GetRowCount(), 2);
  EXPECT_EQ(medication.GetColumnCount(), 9);
  // The medication page reorders the wire fields. It shows the date with slashes, the ingredient,
  // the code, the dose and the three counts, then the product name and product code. That is nine
  // of the eleven fields.
  EXPECT_EQ(Row(medication, 0), (std::vector<std::u16string>{u"2025/01/10", u"가성분", u"A1", u"10mg", u"1",
                                                             u"3", u"7", u"가약", u"641"}));
  // The second row has the same date as the first, and its date cell is empty.
  EXPECT_EQ(medication.GetCellText(0, 1), u"");
  EXPECT_EQ(Row(*window.Page(1)->List(), 0),
            (std::vector<std::u16string>{u"페니실린", u"2025/01/02", u"가나의원"}));
  // On the herbal page the fourth wire field, 20250101, becomes "2025/01/01 ~ " in the second
  // column. The second wire field, 20250103, fills the third column.
  EXPECT_EQ(Row(*window.Page(2)->List(), 0),
            (std::vector<std::u16string>{u"인삼", u"2025/01/01 ~ ", u"2025/01/03"}));
  // The birth-date label is the first six digits of the resident number: 8001011234567 gives
  // 800101.
  EXPECT_EQ(ControlOf<QLabel>(window, dialogs::CInjectSeftDlg::kBirthDate)->text(), QStringLiteral("800101"));

  auto* heading = ControlOf<QLabel>(window, dialogs::CInjectSeftDlg::kHeading);
  // The opening heading is written without the space that the tab-0 heading has. It is replaced
  // once a tab change happens.
  EXPECT_EQ(heading->text(), QStringLiteral("님의 개인투약이력정보입니다."));
  const char* headings[] = {"님의 개인투약이력 정보입니다.", "님의 알러지·부작용 정보입니다.",
                            "님의 한약 등 복용 정보입니다."};
  // Visiting tab 0 last makes it a real change away from tab 1. Setting the current index to the
  // tab already shown would not trigger a change at all.
  for (int tab : {2, 1, 0}) {
    tabs->setCurrentIndex(tab);
    EXPECT_EQ(window.CurrentPage(), window.Page(tab));
    EXPECT_EQ(heading->text(), QString::fromUtf8(headings[tab]));
  }
}

TEST_F(LookupWindowsTest, TheHistoryPagesShowDatesAndCodesWholeInTheirFont) {
  // Long product names and nine-digit codes stress the column widths. The window is shown and
  // events are processed so the lists are laid out before they are measured.
  m_service.Script().OnField(
      "N1400", 3, "2",
      Reply::Status(
          '2', {WireTable{{"20250110", "641900010", plat::Utf8ToCp949("타이레놀정500mg"), "100101ATB",
                           plat::Utf8ToCp949("아세트아미노펜"), "500mg", "1.5", "3", "120", "", ""}},
                WireTable{{plat::Utf8ToCp949("페니실린"), "20250102", plat::Utf8ToCp949("가나의원"), "", ""}},
                WireTable{{plat::Utf8ToCp949("인삼"), "20250103", plat::Utf8ToCp949("다라한의원"), "20250101",
                           "20250131"}}}));
  dialogs::CInjectSeftDlg window(kJumin, kAdmin, kLicence);
  ASSERT_EQ(window.Session().SendRequest("2", u"p"), 0);
  window.OnInitDialog();
  window.show();
  QApplication::processEvents();
  uitest::CellFit fit;
  fit.padding = 2;
  // Every cell is allowed to wrap, with 2 pixels of padding. CellsCutOff reports any cell whose
  // text still does not fit.
  fit.wraps = [](const QModelIndex&) {
    return true;
  };
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    ui::CMultilineList& list = *window.Page(page)->List();
    for (const std::string& problem : uitest::CellsCutOff(list, fit))
      ADD_FAILURE() << "cut off: " << problem;
  }
  ui::CMultilineList& medication = *window.Page(0)->List();
  // The date column and the product-code column must each hold their longest value unbroken. The
  // ingredient column keeps at least 130 pixels.
  EXPECT_GE(medication.columnWidth(0), medication.WidthForText(u"2025/01/10"));
  EXPECT_GE(medication.columnWidth(8), medication.WidthForText(u"641900010"));
  EXPECT_GE(medication.columnWidth(1), 130) << "never narrower than before";
}

// The client object's emergency look-up through the installed windows, to the window and back.
TEST_F(LookupWindowsTest, AnEmergencyLookUpThroughTheInstalledWindows) {
  // InstallLookupDialogs makes the returned LookupWindows the object that check::Lookups() hands
  // out. TearDown removes it again with SetLookupDialogs(nullptr).
  dialogs::LookupWindows& windows = dialogs::InstallLookupDialogs();
  EXPECT_EQ(&check::Lookups(), &windows);
  // Only type-"3" requests, the emergency look-up asked for with "Y", are answered. The reply has
  // one allergy row and empty medication and herbal tables.
  m_service.Script().OnField(
      "N1400", 3, "3",
      Reply::Status('2', {WireTable{}, WireTable{{plat::Utf8ToCp949("페니실린"), "20250102", "x", "", ""}},
                          WireTable{}}));
  int rows = -1;
  // Each message shown schedules an answer for the next modal window, which here is the history
  // window. That answer reads the allergy page's row count and closes the window through its
  // button.
  m_sink.onShow = [&](const tvxtest::RecordingMessageSink::Shown&) {
    WhenModal([&](QWidget& modal) {
      auto* window = qobject_cast<dialogs::CInjectSeftDlg*>(&modal);
      ASSERT_NE(window, nullptr);
      rows = window->Page(1)->List()->GetRowCount();
      Click(*window, dialogs::CInjectSeftDlg::kClose);
    });
  };
  // The emergency look-up returns 0 after its window closes. The service saw exactly one N1400
  // request, of type "3".
  EXPECT_EQ(check::Lookups().RunMediHistory(kJumin, kAdmin, kLicence, "Y"), 0);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(Types("N1400"), std::vector<std::string>{"3"});
}

TEST_F(LookupWindowsTest, TheServicesPageIsShownInTheWebView) {
  dialogs::LookupWindows windows;
  // The type-"5" status reports no code and no consent, with channel "C" and an address. The
  // type-"6" status carries the page address that is actually opened.
  m_service.Script().OnField("N1400", 3, "5", Status("N", "N", "", "https://cert.example.test/t", "C"));
  m_service.Script().OnField("N1400", 3, "6", Status("N", "N", "", "https://cert.example.test/page", "C"));
  // The queued IDOK accepts the offer box, which leads to the page window.
  m_sink.answers = {ui::IDOK};
  std::vector<tvxtest::FakeWebView::Navigation> navigations;
  m_sink.onShow = [&](const tvxtest::RecordingMessageSink::Shown&) {
    WhenModal([&](QWidget& modal) {
      EXPECT_NE(qobject_cast<dialogs::CMediHistNTmpCert*>(&modal), nullptr);
      ASSERT_EQ(m_views.size(), 1u);  // the page's view goes with the page
      navigations = m_views[0]->navigations;
      Click(modal, dialogs::CMediHistNTmpCert::kClose);
    });
  };
  // These windows are used directly rather than installed. The page window's single view navigated
  // once, to the type-"6" address, with no post data.
  EXPECT_EQ(windows.RunMediHistory(kJumin, kAdmin, kLicence, "N"), 0);
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(navigations[0].url, u"https://cert.example.test/page");
  EXPECT_TRUE(navigations[0].postData.empty());
}

// Without a browser (the web engine module could not be loaded), or when the browser loses the page
// while it is open, the user reads that the page cannot be shown and the look-up does not answer 0.
TEST_F(LookupWindowsTest, AServicesPageThatCannotBeShownIsSaidAndNotAnsweredAsShown) {
  const std::u16string offer = u"제3자 정보제공 동의가 되어있지 않습니다.\n임시인증을 하시겠습니까?";
  // The run with a browser comes first, so the null-view factory set for the second run cannot
  // affect it. TearDown clears that factory afterwards.
  for (const bool withBrowser : {true, false}) {
    SCOPED_TRACE(withBrowser ? "page lost while open" : "no browser");
    dialogs::LookupWindows windows;
    m_service.Script().OnField("N1400", 3, "5", Status("N", "N", "", "https://cert.example.test/t", "C"));
    m_service.Script().OnField("N1400", 3, "6", Status("N", "N", "", "https://cert.example.test/page", "C"));
    m_sink.shown.clear();
    m_sink.answers = {ui::IDOK};
    m_views.clear();
    if (!withBrowser)
      ui::SetWebViewFactory([](QWidget*) { return nullptr; });
    bool pageOpened = false;
    m_sink.onShow = [&](const tvxtest::RecordingMessageSink::Shown& shown) {
      // Only the offer box schedules an answer. A WhenModal queued for the unavailable notice
      // would find no modal window and fail.
      if (shown.text != offer || !withBrowser)
        return;
      WhenModal([&](QWidget& modal) {
        ASSERT_NE(qobject_cast<dialogs::CMediHistNTmpCert*>(&modal), nullptr);
        ASSERT_EQ(m_views.size(), 1u);
        // pageLost is a callback the fake view holds. It is checked before it is called, so a
        // window that never connected it fails here.
        ASSERT_TRUE(m_views[0]->pageLost);
        pageOpened = true;
        m_views[0]->pageLost();
      });
    };
    EXPECT_EQ(windows.RunMediHistory(kJumin, kAdmin, kLicence, "N"), -1);
    EXPECT_EQ(pageOpened, withBrowser);
    // Both paths show the offer and then the unavailable notice, return -1 and leave no modal
    // window behind.
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{offer, ui::kWebPageUnavailable}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(LookupWindowsTest, UnsentModeOpensNoWindow) {
  dialogs::LookupWindows windows;
  net::g_bUnsentMode = true;
  // In unsent mode each entry point returns its own code without showing anything or contacting
  // the service: 16029 for the history, 16030 for allergies.
  EXPECT_EQ(windows.RunMediHistory(kJumin, kAdmin, kLicence, "N"), 16029);
  EXPECT_EQ(windows.InquireAllergy(kJumin, kAdmin, kLicence), 16030);
  EXPECT_EQ(m_service.Script().Count(), 0u);
  EXPECT_TRUE(Shown().empty());
}

// ---- the allergy window ----

TEST_F(LookupWindowsTest, TheAllergyWindowRegistersAndDeletesThroughItsButtons) {
  // Type "5" answers the consent check with consent "Y" and parameter "p". Type "1" lists two
  // entries whose ids, 701 and 702, and flags sit in the two hidden columns.
  m_service.Script().OnField("R0100", 3, "5", Status("N", "Y", "p", "", ""));
  m_service.Script().OnField("R0100", 3, "1",
                             Reply::Status('2', {WireTable{{plat::Utf8ToCp949("페니실린 발진"), "20250102",
                                                            plat::Utf8ToCp949("가나의원"), "701", "Y"},
                                                           {plat::Utf8ToCp949("두드러기"), "20250103",
                                                            plat::Utf8ToCp949("다라병원"), "702", "N"}}}));
  // The fixed date on this clock is the one the new entry shows, formatted "2026.03.07".
  plat::FakeClock clock({2026, 3, 7, 10, 0, 0, 0, 6});
  dialogs::CAllergySeftDlg window(kJumin, kAdmin, kLicence, nullptr, clock);
  std::vector<std::vector<std::u16string>> shownRows;
  // Queued before Inquire starts the window's modal loop, so every step below runs inside that
  // loop.
  WhenModal([&](QWidget& modal) {
    ASSERT_EQ(&modal, &window);
    ui::CMultilineList& list = *window.List();
    EXPECT_TRUE(list.isColumnHidden(3));
    EXPECT_TRUE(list.isColumnHidden(4));
    EXPECT_EQ(ControlOf<QLabel>(window, dialogs::CAllergySeftDlg::kBirthDate)->text(),
              QStringLiteral("800101"));
    EXPECT_EQ(ControlOf<QLabel>(window, dialogs::CAllergySeftDlg::kLicence)->text(), QStringLiteral("12345"));
    EXPECT_EQ(ControlOf<QLabel>(window, dialogs::CAllergySeftDlg::kInstitution)->text(),
              QStringLiteral("11111111"));

    // "삭제" on the first row, confirmed.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(0, 0)).center());
    // The click on the first cell has to select row 0 before Delete acts on the selection.
    ASSERT_EQ(list.GetSelectedRow(), 0);
    // The queued IDOK confirms the delete box.
    m_sink.answers = {ui::IDOK};
    Click(window, dialogs::CAllergySeftDlg::kDelete);
    // The delete request is type "4" and carries "99999", "0", the selected entry's id 701 and
    // "B".
    EXPECT_EQ(m_service.Script().FirstRows("R0100").back(),
              (std::vector<std::string>{kJumin, kAdmin, kLicence, "4", "99999", "0", "701", "B"}));

    // "등록" with a text typed into the edit window and saved.
    WhenModal([&](QWidget& edit) {
      // Register opens the edit window in a nested modal loop. The WhenModal queued just before
      // the click therefore answers the edit window, not this one.
      ASSERT_NE(qobject_cast<dialogs::CAllergySeftModDlg*>(&edit), nullptr);
      EXPECT_TRUE(
          ControlOf<QPlainTextEdit>(edit, dialogs::CAllergySeftModDlg::kText)->toPlainText().isEmpty());
      ControlOf<QPlainTextEdit>(edit, dialogs::CAllergySeftModDlg::kText)
          ->setPlainText(QStringLiteral("새우"));
      Click(edit, dialogs::CAllergySeftModDlg::kSave);
    });
    Click(window, dialogs::CAllergySeftDlg::kRegister);
    // Rows are read while the window is still open. The new entry heads the list with the clock's
    // date, the institution code, id -100 and flag "I". Entry 701 is gone.
    for (int r = 0; r < list.GetRowCount(); ++r)
      shownRows.push_back(Row(list, r));
    Click(window, dialogs::CAllergySeftDlg::kClose);
  });
  EXPECT_EQ(window.Inquire(), 0);
  EXPECT_EQ(shownRows, (std::vector<std::vector<std::u16string>>{
                           {u"새우", u"2026.03.07", u"11111111", u"-100", u"I"},
                           {u"두드러기", u"20250103", u"다라병원", u"702", u"N"}}));
  // The requests in order are the consent check "5", the list "1", the delete "4" and the
  // registration "2".
  EXPECT_EQ(Types("R0100"), (std::vector<std::string>{"5", "1", "4", "2"}));
}

TEST_F(LookupWindowsTest, TheEditWindowStaysOpenWhenItsSaveFails) {
  // The edit window with mode "2" refuses an empty text before sending anything. It shows error
  // 13056 and keeps the sentinel result, so it stays open.
  dialogs::CAllergySeftDlg window(kJumin, kAdmin, kLicence);
  dialogs::CAllergySeftModDlg edit(window);
  edit.m_strMode = "2";
  edit.OnInitDialog();
  edit.setResult(-7);
  Click(edit, dialogs::CAllergySeftModDlg::kSave);
  EXPECT_EQ(edit.result(), -7);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{ErrorLine(13056, "알러지/부작용 정보가 없습니다.")});
  EXPECT_EQ(m_service.Script().Count(), 0u);

  ControlOf<QPlainTextEdit>(edit, dialogs::CAllergySeftModDlg::kText)->setPlainText(QStringLiteral("새우"));
  Click(edit, dialogs::CAllergySeftModDlg::kSave);
  // With text present the save closes the window with kSaved and keeps the text in m_strText.
  EXPECT_EQ(edit.result(), dialogs::CAllergySeftModDlg::kSaved);
  EXPECT_EQ(edit.m_strText, u"새우");

  dialogs::CAllergySeftModDlg closed(window);
  closed.m_strMode = "3";
  Click(closed, dialogs::CAllergySeftModDlg::kClose);
  EXPECT_EQ(closed.result(), ui::IDOK);  // taken as a cancelled edit

  // Escape and the close box cancel the edit too: never read as a save (which would head the list
  // with an entry the service was never sent).
  dialogs::CAllergySeftModDlg escaped(window);
  escaped.m_strMode = "2";
  // The window is shown so that the Escape key press reaches it.
  escaped.show();
  QTest::keyClick(&escaped, Qt::Key_Escape);
  EXPECT_EQ(escaped.result(), ui::IDCANCEL);
}

// ---- the chooser ----

TEST_F(LookupWindowsTest, TheChooserRunsFreshLookUpsAndStaysOpen) {
  dialogs::CInjectSelectDlg chooser(kJumin, kAdmin, kLicence);
  m_sink.answers = {ui::IDCANCEL};
  // The emergency button first asks about the legal ground. The queued IDCANCEL declines it, so
  // one box is shown and no request is sent.
  Click(chooser, dialogs::CInjectSelectDlg::kEmergency);  // the legal ground declined
  EXPECT_EQ(Shown().size(), 1u);
  net::g_bUnsentMode = true;
  // In unsent mode both look-ups return without a request and without another box.
  Click(chooser, dialogs::CInjectSelectDlg::kHistory);
  Click(chooser, dialogs::CInjectSelectDlg::kAllergy);
  EXPECT_EQ(m_service.Script().Count(), 0u);
  EXPECT_EQ(Shown().size(), 1u);

  for (const bool closeBox : {false, true}) {
    // The chooser stays open across look-ups. Its own close button ends DoModal with 0, while the
    // window's close box ends it with IDCANCEL.
    WhenModal([closeBox](QWidget& modal) {
      if (closeBox)
        modal.close();
      else
        Click(modal, dialogs::CInjectSelectDlg::kClose);
    });
    EXPECT_EQ(chooser.DoModal(), closeBox ? ui::IDCANCEL : 0);
  }
}

// ---- the two forms with the licence drop-down ----

// Clicks row `row` of a form's drop-down and lets its posted pick arrive.
void PickRow(ui::CDataListDlg& popup, int row) {
  QListWidget& list = *popup.List();
  // The click only posts the pick to the form. Processing events delivers it before the edit is
  // read.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
  QCoreApplication::processEvents();
}

TEST_F(LookupWindowsTest, TheDiseaseFormsDropDownOffersTheKnownLicences) {
  // With known licences the institution edit is filled and disabled, and the licence edit gets a
  // drop-down popup that starts hidden.
  dialogs::CParticularDiseaseDlg form;
  form.m_strAdminCode = u"11111111";
  form.m_arrLicences = {u"11111", u"222222"};
  form.OnInitDialog();
  form.show();
  auto* institution = ControlOf<QLineEdit>(form, dialogs::LicenceForm::kInstitution);
  auto* licence = ControlOf<QLineEdit>(form, dialogs::LicenceForm::kLicence);
  EXPECT_EQ(institution->text(), QStringLiteral("11111111"));
  EXPECT_FALSE(institution->isEnabled());

  ui::CDataListDlg* popup = form.DropDown()->Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->m_bNotify, 1);
  EXPECT_FALSE(popup->isVisible());
  // The licence edit taking the focus shows it.
  QApplication::setActiveWindow(&form);
  licence->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(popup->isVisible());
  const QPoint under = licence->mapToGlobal(QPoint(0, licence->height()));
  // The popup sits right under the licence edit and matches its width. Two licences make it two
  // rows of 13 pixels plus a 4-pixel margin.
  EXPECT_EQ(popup->geometry(), QRect(under.x(), under.y(), licence->width(), 2 * 13 + 4));

  // The dialog moves: the drop-down follows the edit.
  form.move(form.pos() + QPoint(40, 30));
  // OnMove is called by hand after the move. It re-places the popup under the edit's new global
  // position.
  form.OnMove();
  EXPECT_EQ(popup->geometry().topLeft(), licence->mapToGlobal(QPoint(0, licence->height())));

  PickRow(*popup, 1);
  EXPECT_EQ(licence->text(), QStringLiteral("222222"));
  EXPECT_FALSE(popup->isVisible());
  // Another form's message number is not taken.
  EXPECT_FALSE(form.PreTranslateMessage(ui::WM_SELECT_DATALIST_BD2, 0));
  EXPECT_EQ(licence->text(), QStringLiteral("222222"));

  // Another edit's focus, or a click outside the licence edit, hides it.
  form.OnEnSetfocusLicence();
  QApplication::setActiveWindow(&form);
  ControlOf(form, dialogs::LicenceForm::kResident)->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(popup->isVisible());
  // The popup is shown again before each hiding check, so each check starts from a visible popup.
  form.OnEnSetfocusLicence();
  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(2, form.height() - 2));
  EXPECT_FALSE(popup->isVisible());
  // A click outside the licence edit hides the popup and moves the focus to the check button.
  EXPECT_EQ(form.focusWidget(), ControlOf(form, dialogs::CParticularDiseaseDlg::kCheck));
}

TEST_F(LookupWindowsTest, WithoutKnownLicencesThereIsNoDropDown) {
  // Without licences the institution edit stays editable and no popup exists. The focus and click
  // handlers then leave the drop-down hidden.
  dialogs::CParticularDiseaseDlg form;
  form.OnInitDialog();
  EXPECT_TRUE(ControlOf(form, dialogs::LicenceForm::kInstitution)->isEnabled());
  EXPECT_EQ(form.DropDown()->Popup(), nullptr);
  form.OnEnSetfocusLicence();
  form.OnLButtonDown(QPoint(1, 1));
  EXPECT_FALSE(form.DropDown()->IsVisible());
}

TEST_F(LookupWindowsTest, TheDiseaseFormWritesItsResultLines) {
  // A status "0" with no table makes the form write its no-result line between the start and end
  // lines.
  m_service.Script().On("N1500", Reply::Status('0'));
  dialogs::CParticularDiseaseDlg form;
  form.OnInitDialog();
  auto* results = ControlOf<QPlainTextEdit>(form, dialogs::CParticularDiseaseDlg::kResults);
  EXPECT_TRUE(results->isReadOnly());
  ControlOf<QLineEdit>(form, dialogs::LicenceForm::kInstitution)->setText(QStringLiteral("11111111"));
  ControlOf<QLineEdit>(form, dialogs::LicenceForm::kResident)->setText(QStringLiteral("800101-1234567"));
  ControlOf<QLineEdit>(form, dialogs::LicenceForm::kLicence)->setText(QStringLiteral(" 12345 "));
  results->setPlainText(QStringLiteral("before"));
  // The results box is replaced rather than appended, so "before" is gone. The licence " 12345 "
  // is trimmed to "12345" for the request, while the licence the form keeps is padded to six
  // digits, "012345". The hyphen is dropped from the resident number.
  Click(form, dialogs::CParticularDiseaseDlg::kCheck);
  EXPECT_EQ(
      results->toPlainText(),
      QStringLiteral(
          "감염병 조회를 요청중입니다.....\n감염병 조회 결과가 없습니다.\n감염병 조회를 종료합니다.\n"));
  EXPECT_EQ(form.KeptLicence(), u"012345");
  EXPECT_EQ(m_service.Script().FirstRows("N1500"),
            (std::vector<std::vector<std::string>>{{kJumin, kAdmin, "12345", "0"}}));

  // A refused input leaves the box as it was.
  ControlOf<QLineEdit>(form, dialogs::LicenceForm::kLicence)->clear();
  // An empty licence is refused with a box, and the results box keeps its previous lines.
  Click(form, dialogs::CParticularDiseaseDlg::kCheck);
  EXPECT_EQ(Shown(),
            std::vector<std::u16string>{u"의사 면허번호가 존재하지 않습니다.\n의사 면허번호를 입력하세요."});
  EXPECT_TRUE(results->toPlainText().startsWith(QStringLiteral("감염병 조회를 요청중입니다")));
}

TEST_F(LookupWindowsTest, TheHistoryInputFormChecksPadsAndTakesItsOwnPicks) {
  dialogs::CPersonInjectHistoryInputDlg form;
  form.m_arrLicences = {u"777"};
  form.OnInitDialog();
  form.show();
  ui::CDataListDlg* popup = form.DropDown()->Popup();
  ASSERT_NE(popup, nullptr);
  // This form's popup has notify 0. Its pick is applied through the focus handler and the posted
  // message, filling in "777".
  EXPECT_EQ(popup->m_bNotify, 0);
  form.OnEnSetfocusLicence();
  PickRow(*popup, 0);
  auto* licence = ControlOf<QLineEdit>(form, dialogs::LicenceForm::kLicence);
  EXPECT_EQ(licence->text(), QStringLiteral("777"));
  EXPECT_FALSE(form.PreTranslateMessage(ui::WM_SELECT_DATALIST, 0));

  form.setResult(-7);
  // An empty institution code is refused first, and the form stays open with the sentinel result.
  Click(form, dialogs::CPersonInjectHistoryInputDlg::kOk);
  EXPECT_EQ(Shown(),
            std::vector<std::u16string>{u"처방기관코드가 존재하지 않습니다.\n처방기관코드를 입력하세요."});
  EXPECT_EQ(form.result(), -7);

  ControlOf<QLineEdit>(form, dialogs::LicenceForm::kInstitution)->setText(QStringLiteral("11111111"));
  ControlOf<QLineEdit>(form, dialogs::LicenceForm::kResident)->setText(QStringLiteral("80010-11234567"));
  // The hyphen is removed wherever it sits: "80010-11234567" becomes 8001011234567. The licence
  // "777" is padded to six digits, "000777".
  Click(form, dialogs::CPersonInjectHistoryInputDlg::kOk);
  EXPECT_EQ(form.result(), ui::IDOK);
  EXPECT_EQ(form.m_strAdminCode, u"11111111");
  EXPECT_EQ(form.m_strJuminNo, u"8001011234567");
  EXPECT_EQ(form.m_strLicenseNo, u"000777");

  Click(form, dialogs::CPersonInjectHistoryInputDlg::kCancel);
  EXPECT_EQ(form.result(), ui::IDCANCEL);
}

}  // namespace
