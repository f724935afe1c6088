// The web engine module as the program loads it: the loader's answers for a missing or foreign file,
// and the browser it makes, which keeps every navigation on https (refusing http addresses, and
// links, scripts and redirects from an https page to http) and reports a page process that died.
// Pages come from web servers on loopback; the engine is told to take the https server's own
// certificate, as an installation takes its trust anchors.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Text.h"
#include "tests/support/fakes/LoopbackWebServer.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/ui/support/WidgetApp.h"
#include "ui/controls/IWebView.h"
#include "ui/controls/WebViewModule.h"

namespace {

using tvxtest::LoopbackWebServer;

// Starting the engine and its first page process takes seconds on a loaded machine; a broken case
// waits this long before it fails.
constexpr int kGuardMs = 60000;
constexpr char kRefusedHttp[] = "web page: \"http://127.0.0.1\" refused (https only)";

struct LogLine {
  int level;
  std::string text;
};

class WebViewModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tvxtest::EnsureWidgetApp();
    // The https server's certificate is its own; the engine takes it as if it were installed.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-certificate-errors");
  }

  ui::WebViewModule::Log Recorder() {
    return [this](int level, const std::string& text) {
      m_log.push_back({level, text});
    };
  }
  bool Logged(const std::string& part) const {
    for (const LogLine& line : m_log)
      if (line.text.find(part) != std::string::npos)
        return true;
    return false;
  }
  std::string LogText() const {
    std::string all;
    for (const LogLine& line : m_log)
      all += std::to_string(line.level) + " " + line.text + "\n";
    return all;
  }

  // Whether this build has the module (it is built where QtWebEngine is installed).
  static bool HaveModule() { return std::string(TVX_WEBVIEW_MODULE).size() > 0; }

  // A view of the program's module in a window of its own.
  ui::IWebView* OpenView() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 480);
    auto* layout = new QVBoxLayout(m_window.get());
    ui::IWebView* view = Module().CreateView(m_window.get());
    if (view) {
      layout->addWidget(view->Widget());
      m_window->show();
    }
    return view;
  }

  // One module for the whole process, as in the program: the engine cannot be unloaded.
  ui::WebViewModule& Module() {
    static ui::WebViewModule module(TVX_WEBVIEW_MODULE, [](int level, const std::string& text) {
      if (s_current)
        s_current->m_log.push_back({level, text});
    });
    s_current = this;
    return module;
  }
  void TearDown() override {
    m_window.reset();
    s_current = nullptr;
  }

  static inline WebViewModuleTest* s_current = nullptr;
  std::vector<LogLine> m_log;
  std::unique_ptr<QWidget> m_window;
};

TEST_F(WebViewModuleTest, AFileThatIsNotTheModuleMakesNoViewAndSaysWhy) {
  tvxtest::TempHome home;
  const std::string notALibrary = home.write("tarvenix-webview.so", "not a library");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing", home.file("missing/tarvenix-webview.so")},
      {"not a library", notALibrary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    QWidget parent;
    ui::WebViewModule module(c.path, Recorder());
    EXPECT_EQ(module.CreateView(&parent), nullptr);
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_FALSE(module.Failure().empty());
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.back().level, 2);
    EXPECT_EQ(m_log.back().text.find("web engine module \"" + c.path + "\" not loaded: "), 0u) << LogText();
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
  }
}

// Every way off https is refused before anything is asked of the http server; a navigation from the
// https page to another https page goes through.
TEST_F(WebViewModuleTest, EveryNavigationStaysOnHttps) {
  if (!HaveModule())
    GTEST_SKIP() << "built without QtWebEngine: no web engine module";
  LoopbackWebServer http(LoopbackWebServer::Scheme::Http);
  LoopbackWebServer https(LoopbackWebServer::Scheme::Https);
  http.Page("/x", "<p>plain</p>");
  auto leaveBy = [](const std::string& target) {
    return "<html><body><script>window.location.href = '" + target + "';</script></body></html>";
  };
  https.Page("/to-http", leaveBy(http.Url("/x")));
  https.Page("/frame-http", "<iframe src='" + http.Url("/x") + "'></iframe>");
  https.Page("/form-http", "<form id=f method=post action='" + http.Url("/x") +
                               "'><input name=a value=1></form><script>document.getElementById('f').submit();"
                               "</script>");
  https.Redirect("/redirect-http", http.Url("/x"));
  https.Page("/to-https", leaveBy(https.Url("/done")));
  https.Page("/done", "<p>done</p>");
  struct Case {
    const char* name;
    std::string address;
    const char* refusal;  // what the log says, or null when the navigation goes through
  };
  const Case cases[] = {
      {"an http address", http.Url("/x"), kRefusedHttp},
      {"a script from https to http", https.Url("/to-http"), kRefusedHttp},
      {"a frame of http in an https page", https.Url("/frame-http"), kRefusedHttp},
      {"a form from https to http", https.Url("/form-http"), kRefusedHttp},
      {"a redirect from https to http", https.Url("/redirect-http"), kRefusedHttp},
      {"a script from https to https", https.Url("/to-https"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    const size_t httpsAsked = https.Requests().size();
    ui::IWebView* view = OpenView();
    ASSERT_NE(view, nullptr) << LogText();
    view->Navigate(plat::Utf8ToUtf16(c.address), 0, u"", "", u"");
    if (c.refusal) {
      EXPECT_TRUE(tvxtest::RunUntil([&] { return Logged(c.refusal) || !http.Requests().empty(); }, kGuardMs))
          << LogText();
      EXPECT_TRUE(Logged(c.refusal)) << LogText();
      EXPECT_TRUE(http.Requests().empty()) << "the http server was asked for " << http.Requests().front();
      EXPECT_EQ(LogText().find("/x"), std::string::npos) << "the log names the address's path";
    } else {
      EXPECT_TRUE(tvxtest::RunUntil(
          [&] {
            const auto& asked = https.Requests();
            return std::find(asked.begin() + static_cast<long>(httpsAsked), asked.end(), "/done") !=
                   asked.end();
          },
          kGuardMs))
          << LogText();
      EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
    }
    // A navigation refused, or one that goes on, is no site that does not answer.
    EXPECT_FALSE(Logged("the program's own page is shown")) << LogText();
    m_window.reset();
  }
}

// A service site that does not answer: the view shows the program's own Korean page instead of the
// engine's English one, and logs it without the address's path. Its link, reached with the keyboard,
// opens the address in the user's web browser (a stand-in opener on the PATH records it); a page that
// was sent a form has no link, since its address alone would not show it.
TEST_F(WebViewModuleTest, AnUnreachableSiteShowsTheProgramsOwnPageWithALinkToTheBrowser) {
  if (!HaveModule())
    GTEST_SKIP() << "built without QtWebEngine: no web engine module";
  tvxtest::TempHome home;
  const std::string opened = home.file("opened");
  home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  ::chmod(home.file("bin/xdg-open").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (home.file("bin") + ":" + path).c_str(), 1);
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const std::string address = "https://127.0.0.1:" + std::to_string(closed.serverPort()) +
                              "/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=641900010";
  closed.close();
  struct Case {
    const char* name;
    std::string postData;
    bool link;
  };
  const Case cases[] = {{"a page", "", true}, {"a form's page", "a=1", false}};
  int triesToOpen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    std::filesystem::remove(opened);
    ui::IWebView* view = OpenView();
    ASSERT_NE(view, nullptr) << LogText();
    view->Navigate(plat::Utf8ToUtf16(address), 0, u"", c.postData, u"");
    EXPECT_TRUE(tvxtest::RunUntil([&] { return Logged("the program's own page is shown"); }, kGuardMs))
        << LogText();
    EXPECT_TRUE(Logged("web page: \"https://127.0.0.1\" could not be loaded")) << LogText();
    EXPECT_EQ(LogText().find("rrMedSearchView"), std::string::npos) << "the log names the address's path";
    // The keyboard: Tab to the link, Enter; again until the page has taken the keys.
    QWidget* keys = nullptr;
    for (QWidget* w : view->Widget()->findChildren<QWidget*>())
      if (w->focusProxy())
        keys = w->focusProxy();
    ASSERT_NE(keys, nullptr);
    m_window->activateWindow();
    keys->setFocus();
    int tries = 0;
    const int limit = c.link ? 60 : triesToOpen + 2;
    while (!std::filesystem::exists(opened) && tries < limit) {
      ++tries;
      QTest::keyClick(keys, Qt::Key_Tab);
      QTest::keyClick(keys, Qt::Key_Return);
      tvxtest::RunUntil([&] { return std::filesystem::exists(opened); }, 500);
    }
    if (c.link) {
      triesToOpen = tries;
      ASSERT_TRUE(std::filesystem::exists(opened)) << LogText();
      EXPECT_EQ(home.read("opened"), address + "\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(opened));
    }
    m_window.reset();
  }
  setenv("PATH", path.c_str(), 1);
}

// The page process of an open page dies: the view says so once, and the program goes on.
TEST_F(WebViewModuleTest, APageProcessThatDiesIsReportedAsALostPage) {
  if (!HaveModule())
    GTEST_SKIP() << "built without QtWebEngine: no web engine module";
  LoopbackWebServer https(LoopbackWebServer::Scheme::Https);
  https.Page("/page", "<p>page</p>");
  ui::IWebView* view = OpenView();
  ASSERT_NE(view, nullptr) << LogText();
  int lost = 0;
  view->OnPageLost([&] { ++lost; });
  view->Navigate(plat::Utf8ToUtf16(https.Url("/page")), 0, u"", "", u"");
  ASSERT_TRUE(tvxtest::RunUntil([&] { return !https.Requests().empty(); }, kGuardMs));
  // The engine's helper processes were started by this process: end every one of them.
  const std::vector<pid_t> helpers = tvxtest::DescendantsWith(::getpid(), "QtWebEngineProcess");
  ASSERT_FALSE(helpers.empty());
  for (pid_t pid : helpers)
    ::kill(pid, SIGKILL);
  EXPECT_TRUE(tvxtest::RunUntil([&] { return lost > 0; }, kGuardMs)) << LogText();
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(Logged("web page: the engine's page process ended")) << LogText();
}

}  // namespace

// The engine's threads keep running until the application object is destroyed, which the widget tests
// never do (Qt's own statics may be gone by then). Running the static destructors under those threads
// corrupted the heap now and then after every test had passed, so the process ends without them.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
