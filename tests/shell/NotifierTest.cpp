// The notifier: its slide on virtual time for the four task-bar edges, Show in every state, the
// read mark in Sched.ini, the link label's address extraction and the notice text's links.
#include <gtest/gtest.h>

#include <QTextBrowser>

#include "core/settings/DurCfg.h"
#include "platform/files/IniFile.h"
#include "platform/threads/TimerSet.h"
#include "shell/notifier/NotifierSlide.h"
#include "shell/notifier/TaskbarNotifier.h"
#include "shell/notifier/UrlStatic.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/WidgetApp.h"

namespace {

using namespace shell;

// Stands in for the notifier window and records every call: visibility, show and repaint counts,
// the last placement (-1 until the first Place) and each read-mark value written, so the tests can
// check the slide's effects without a real window.
struct RecordingSurface : NotifierSurface {
  void ShowWindow() override {
    visible = true;
    ++shows;
  }
  void HideWindow() override { visible = false; }
  void Place(int px, int py, int w, int h) override {
    x = px;
    y = py;
    width = w;
    height = h;
  }
  void Repaint() override { ++repaints; }
  void WriteCheckMsg(const char* value) override { written.push_back(value); }
  bool visible = false;
  int shows = 0, repaints = 0;
  int x = -1, y = -1, width = -1, height = -1;
  std::vector<std::string> written;
};

// Routes each fake timer tick to the slide's OnTimer, so Advance drives the whole animation on
// virtual time; the skin is 330 x 170 and the stay is 60 s.
struct SlideFixture {
  SlideFixture() {
    timers.SetHandler([this](unsigned id) { slide.OnTimer(id); });
    slide.SetSkinSize(330, 170);
    slide.SetStayTime(60000);
  }
  plat::FakeTimerSet timers;
  RecordingSurface surface;
  NotifierSlide slide{timers, surface};
};

// Worked numbers for the bottom edge: x = 1280 - 330 = 950, the slide starts at the work area's
// bottom 984 and ends at 984 - 170 = 814; for the top it starts at 40 - 170 = -130; for the left
// at 40 - 330 = -290; with no task bar the screen's own 1024 is the bottom edge.
TEST(NotifierSlideTest, SlidesInStaysAndSlidesOutAtEachEdge) {
  struct Case {
    const char* name;
    ScreenRect work;
    int edge;
    int startX, startY, shownX, shownY;
    // Milliseconds between two steps: 5 for vertical slides, 3 for sideways ones.
    uint32_t interval;
  };
  // A 1280 x 1024 screen with a 40-pixel task bar.
  const Case cases[] = {
      {"bottom", {0, 0, 1280, 984}, kEdgeBottom, 950, 984, 950, 814, 5},
      {"top", {0, 40, 1280, 1024}, kEdgeTop, 950, -130, 950, 40, 5},
      {"right", {0, 0, 1240, 1024}, kEdgeRight, 1240, 854, 910, 854, 3},
      {"left", {40, 0, 1280, 1024}, kEdgeLeft, -290, 854, 40, 854, 3},
      {"no task bar counts as bottom", {0, 0, 1280, 1024}, kEdgeBottom, 950, 1024, 950, 854, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlideFixture f;
    f.slide.Show(c.work, 1280, 1024);
    EXPECT_EQ(f.slide.Placement(), c.edge);
    EXPECT_EQ(f.slide.State(), NotifierSlide::kAppearing);
    EXPECT_EQ(f.slide.StartX(), c.startX);
    EXPECT_EQ(f.slide.StartY(), c.startY);
    EXPECT_EQ(f.slide.ShowInterval(), c.interval);
    EXPECT_TRUE(f.surface.visible);
    f.timers.Advance(c.interval);  // one tick: one step of 2 pixels
    EXPECT_EQ(std::abs(f.slide.X() - c.startX) + std::abs(f.slide.Y() - c.startY), 2);
    // Enough for the longest slide-in: 330 / 2 = 165 steps of 3 ms is 495 ms, and 170 / 2 = 85
    // steps of 5 ms is 425 ms.
    f.timers.Advance(2000);
    EXPECT_EQ(f.slide.State(), NotifierSlide::kShowing);
    EXPECT_EQ(f.surface.x, c.shownX);
    EXPECT_EQ(f.surface.y, c.shownY);
    EXPECT_EQ(f.surface.width, 330);
    // The full stay and then the slide-out; the mark written is "0" because the user never acted.
    f.timers.Advance(60000 + 2000);
    EXPECT_EQ(f.slide.State(), NotifierSlide::kHidden);
    EXPECT_FALSE(f.surface.visible);
    EXPECT_EQ(f.surface.written, std::vector<std::string>{"0"});
  }
}

TEST(NotifierSlideTest, ShowWhileShowingOrDisappearingKeepsItOut) {
  SlideFixture f;
  const ScreenRect work{0, 0, 1280, 984};
  f.slide.Show(work, 1280, 1024);
  f.timers.Advance(2000);
  ASSERT_EQ(f.slide.State(), NotifierSlide::kShowing);
  f.timers.Advance(50000);
  f.slide.Show(work, 1280, 1024);  // showing: the stay starts again
  // The slide's timers are keyed by its state constants, so the kShowing timer is the stay.
  EXPECT_EQ(f.timers.Remaining(NotifierSlide::kShowing), 60000);
  f.timers.Advance(60000 + 100);  // sliding out now
  ASSERT_EQ(f.slide.State(), NotifierSlide::kDisappearing);
  const int surfaceShows = f.surface.shows;
  // The surface is placed back at the shown position without another ShowWindow, and the slide-out
  // timer is dropped.
  f.slide.Show(work, 1280, 1024);  // disappearing: back to fully shown with a new stay
  EXPECT_EQ(f.surface.y, 814);
  EXPECT_EQ(f.surface.shows, surfaceShows);
  EXPECT_FALSE(f.timers.IsSet(NotifierSlide::kDisappearing));
  EXPECT_EQ(f.timers.Remaining(NotifierSlide::kShowing), 60000);
  EXPECT_EQ(f.slide.State(), NotifierSlide::kDisappearing);  // until the stay's tick
  f.slide.Hide();
  // Hide writes no read mark, and the surface ends up placed with zero width.
  f.slide.Hide();  // hidden: only moved away and hidden again
  EXPECT_EQ(f.slide.State(), NotifierSlide::kHidden);
  EXPECT_EQ(f.surface.width, 0);
  EXPECT_TRUE(f.surface.written.empty());
}

TEST(NotifierSlideTest, ReadMarkIsWrittenOnceTheUserActed) {
  SlideFixture f;
  const ScreenRect work{0, 0, 1280, 984};
  f.slide.Show(work, 1280, 1024);
  f.timers.Advance(100);
  // Dismiss writes "1" at once and starts the slide-out.
  f.slide.Dismiss();  // close corner or link, from any state
  EXPECT_EQ(f.slide.State(), NotifierSlide::kDisappearing);
  f.timers.Advance(5000);
  EXPECT_EQ(f.slide.State(), NotifierSlide::kHidden);
  // A later slide-out on its own writes nothing in this run.
  f.slide.Show(work, 1280, 1024);
  // Long enough for a whole slide-in, stay and slide-out; the list still holds only the "1" from
  // the dismissal.
  f.timers.Advance(200000);
  EXPECT_EQ(f.surface.written, std::vector<std::string>{"1"});
}

TEST(NotifierTextTest, ExtractUrl) {
  struct Case {
    std::u16string text;
    int result;
    std::u16string url;
  };
  const Case cases[] = {
      {u"공지\r\n\r\n자세히 http://dur.example/n?id=3 를 보세요 ", 0, u"http://dur.example/n?id=3"},
      {u"끝에 있는 주소 http://dur.example/x", 0, u""},
      {u"대문자 HTTP://dur.example/x ", -1, u"unchanged"},
      {u"주소 없음 ", -1, u"unchanged"},
  };
  for (const Case& c : cases) {
    std::u16string url = u"unchanged";
    EXPECT_EQ(CUrlStatic::ExtractUrl(nullptr, c.text, url), c.result);
    EXPECT_EQ(url, c.url);
  }
}

TEST(NotifierTextTest, NoticeHtmlEscapesAndLinksOnlyWebAddresses) {
  struct Case {
    std::u16string text;
    QString html;
  };
  const Case cases[] = {
      {u"제목\r\n\r\n<b>본문</b> ", QStringLiteral("<b>제목</b><br><br>&lt;b&gt;본문&lt;/b&gt; ")},
      {u"줄바꿈 없음 http://a.example/x?y=1&z=2 끝",
       QStringLiteral(
           "줄바꿈 없음 <a href=\"http://a.example/x?y=1&amp;z=2\">http://a.example/x?y=1&amp;z=2</a> 끝")},
      {u"t\rfile:///etc/passwd https://b.example/",
       QStringLiteral("<b>t</b><br>file:///etc/passwd "
                      "<a href=\"https://b.example/\">https://b.example/</a>")},
      {u"javascript:alert(1) http:// ", QStringLiteral("javascript:alert(1) http:// ")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoticeHtml(c.text), c.html);
}

class NotifierWindowTest : public ::testing::Test, tvxtest::WithWidgetApp {
 protected:
  void SetUp() override {
    // Each test starts with the read mark at "0", so any change to it shows in CheckMsg.
    m_home.write("Sched.ini", "[Alimi]\r\nCheckMsg=0\r\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
  }
  std::string CheckMsg() {
    return plat::GetProfileString(m_home.file("Sched.ini"), "Alimi", "CheckMsg", "?");
  }
  tvxtest::TempHome m_home;
  plat::FakeTimerSet m_timers;
  std::vector<std::string> m_opened;
  // Records every address the notifier asks to open and reports it opened.
  CTaskbarNotifier m_notifier{&m_timers, [this](const std::string& url) {
                                m_opened.push_back(url);
                                return true;
                              }};
};

// The program makes its notifier at start; its content (text control, link label, painted skin), which
// loads the fonts, waits for the first notice.
TEST_F(NotifierWindowTest, TheContentWaitsForTheFirstNotice) {
  // Before the first Show the notifier has no child widgets at all.
  EXPECT_FALSE(m_notifier.HasContent());
  EXPECT_TRUE(m_notifier.findChildren<QWidget*>().isEmpty());
  m_notifier.SetStayTime(60000);
  m_notifier.Show(u"알림\r\n\r\n본문 ");
  EXPECT_TRUE(m_notifier.HasContent());
  EXPECT_TRUE(m_notifier.TextControl().toPlainText().contains(QStringLiteral("본문")));
}

TEST_F(NotifierWindowTest, LinkOpensMarksReadAndSlidesOut) {
  ASSERT_TRUE(m_notifier.SetSkin());
  m_notifier.SetStayTime(60000);
  m_notifier.Show(u"알림\r\n\r\n안내 https://dur.example/a <i>x</i> ");
  EXPECT_TRUE(m_notifier.TextControl().toHtml().contains(QStringLiteral("&lt;i&gt;")));
  m_timers.Advance(2000);
  EXPECT_EQ(m_notifier.Slide().State(), NotifierSlide::kShowing);
  // The https link is opened; the file link is not, as m_opened shows.
  m_notifier.OnLinkClicked(QUrl(QStringLiteral("https://dur.example/a")));
  m_notifier.OnLinkClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  EXPECT_EQ(m_opened, std::vector<std::string>{"https://dur.example/a"});
  // Following the link writes the read mark and starts the slide-out, which ends within 5 s.
  EXPECT_EQ(CheckMsg(), "1");
  m_timers.Advance(5000);
  EXPECT_EQ(m_notifier.Slide().State(), NotifierSlide::kHidden);
  EXPECT_FALSE(m_notifier.isVisible());

  // The same notice again slides out unmarked; a new notice clears the acted flag.
  plat::WriteProfileString(m_home.file("Sched.ini"), "Alimi", "CheckMsg", "x");
  m_notifier.Show(u"알림\r\n\r\n안내 https://dur.example/a <i>x</i> ");
  m_timers.Advance(100000);
  EXPECT_EQ(CheckMsg(), "x");
  // A different notice clears the acted flag, so its own slide-out writes "0" again.
  m_notifier.Show(u"새 알림\r\n\r\n본문 ");
  m_timers.Advance(100000);
  EXPECT_EQ(CheckMsg(), "0");
}

}  // namespace
