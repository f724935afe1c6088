// The real wenlotrix where no user can see a window, as started from a terminal or a menu without a
// display (none named, or one that cannot be opened): each box it would show goes to standard error, and
// it ends with its code instead of waiting for a window nobody sees, saying why in Korean as its boxes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/DiagSettings.h"
#include "diagnosis/ui/WenlotrixRun.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/fixtures/UnusedX11Display.h"

namespace {

constexpr int kBoundMs = 30000;

struct Ended {
  int code = -1;
  std::string said;  // standard error
};

// Runs the built wenlotrix in the test's environment (its program folder and registry store: TempHome),
// with the user's home `home`, no display but `display` and no platform chosen beforehand.
Ended RunWenlotrix(const std::string& home, const std::vector<std::pair<QString, QString>>& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
  for (const auto& [name, value] : display)
    env.insert(name, value);
  QProcess wenlotrix;
  wenlotrix.setProcessEnvironment(env);
  wenlotrix.start(QStringLiteral(TVX_WENLOTRIX), {});
  Ended ended;
  if (!wenlotrix.waitForFinished(kBoundMs)) {
    wenlotrix.kill();
    wenlotrix.waitForFinished(kBoundMs);
    ended.said = "did not end: " + wenlotrix.readAllStandardError().toStdString();
    return ended;
  }
  ended.said = wenlotrix.readAllStandardError().toStdString();
  if (wenlotrix.exitStatus() == QProcess::NormalExit)
    ended.code = wenlotrix.exitCode();
  return ended;
}

std::string Utf8(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// The program's own lines of `said` that hold no Hangul, but the one about Qt's own translations (a
// package's absence, said for whoever installs it). Qt's lines about its platforms are Qt's.
std::vector<std::string> NotKorean(const std::string& said) {
  std::vector<std::string> lines;
  for (const QString& line : QString::fromStdString(said).split(u'\n', Qt::SkipEmptyParts)) {
    const bool hangul = std::any_of(line.begin(), line.end(),
                                    [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
    if (line.startsWith(QStringLiteral("wenlotrix:")) && !hangul &&
        !line.contains(QStringLiteral("Qt's Korean translations")))
      lines.push_back(line.toStdString());
  }
  return lines;
}

TEST(WenlotrixWithoutDisplay, ItsBoxesGoToStandardErrorAndItEndsWithItsCode) {
  const QString unusedDisplay = tvxtest::UnusedX11Display();
  const struct {
    const char* what;
    std::vector<std::pair<QString, QString>> display;
    const char* unopened;  // what it says could not be opened, null when nothing was named
  } displays[] = {
      {"no display named", {}, nullptr},
      {"DISPLAY naming no X server", {{QStringLiteral("DISPLAY"), unusedDisplay}}, "DISPLAY="},
      {"WAYLAND_DISPLAY naming no compositor",
       {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("tvx-no-compositor")}},
       "WAYLAND_DISPLAY=tvx-no-compositor"},
  };
  enum class Folder {
    kNone,
    kNotRunning,
    kRanInSession
  };
  const struct {
    const char* what;
    Folder folder;
    const char16_t* box;  // null: no box
    int code;
  } installations[] = {
      {"nothing installed", Folder::kNone, diag::kNotInstalledMessage, 1},
      {"a folder whose program does not run", Folder::kNotRunning, diag::kNotRunningMessage,
       diag::kNoDisplay},
      {"the folder the program ran from in this session", Folder::kRanInSession, nullptr, diag::kNoDisplay},
  };
  for (const auto& display : displays) {
    for (const auto& installation : installations) {
      SCOPED_TRACE(std::string(display.what) + ", " + installation.what);
      // The session's registry value names the install folder; without it the folder that TARVENIX_HOME
      // names (the temporary home) is diagnosed when it holds the settings.
      diagtest::TempInstall install;
      const std::string settings = "[Server]\r\nHost2=127.0.0.1\r\n";
      if (installation.folder == Folder::kRanInSession)
        install.Write("tarvenix.ini", settings);
      else
        install.Unregister();
      if (installation.folder == Folder::kNotRunning)
        install.home().write("tarvenix.ini", settings);
      const Ended ended = RunWenlotrix(install.home().file("user"), display.display);
      EXPECT_EQ(ended.code, installation.code) << ended.said;
      // Exactly the box of the case, as the box shows it.
      for (const char16_t* box : {diag::kNotInstalledMessage, diag::kNotRunningMessage}) {
        const bool expected = installation.box == box;
        EXPECT_EQ(ended.said.find("wenlotrix: " + Utf8(box)) != std::string::npos, expected) << ended.said;
      }
      const size_t noWindow = ended.said.find("wenlotrix: " + Utf8(diag::kNoDisplayMessage));
      EXPECT_EQ(noWindow != std::string::npos, installation.code == diag::kNoDisplay) << ended.said;
      if (installation.box != nullptr && noWindow != std::string::npos) {
        EXPECT_GT(noWindow, ended.said.find(Utf8(installation.box))) << "said before the box: " << ended.said;
      }
      EXPECT_EQ(NotKorean(ended.said), std::vector<std::string>{}) << ended.said;
      // The display that the environment named and that could not be opened, named.
      const size_t said = ended.said.find(Utf8(diag::kUnopenedDisplayMessage));
      EXPECT_EQ(said != std::string::npos, display.unopened != nullptr) << ended.said;
      if (display.unopened && said != std::string::npos) {
        EXPECT_NE(ended.said.rfind(display.unopened, said), std::string::npos) << ended.said;
      }
    }
  }
}

}  // namespace
