// The notifier of the running program on a real X server (the test runs it under xvfb-run): tarvenix
// with the fake service as broker fetches a notice on the billing program's RequestAlimi, archives it
// and slides its notifier in at the bottom right corner of the screen; a new start with that notice
// still unacknowledged shows it again. Grabs the notifier from the screen into
//   <folder>/notice.png, <folder>/notice-at-start.png
// and fails when a step does not happen (bounded waits; no notice shown within them fails).
//   tvx-shell-NoticeOnX11 <folder>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "automation/client/NamedCalls.h"
#include "net/notices/AlimiData.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/widgets/XcbPlatform.h"

namespace {

constexpr int kWidth = 330;  // the notifier's skin
constexpr int kHeight = 170;
constexpr int kBoundMs = 30000;

int Fail(const std::string& what) {
  std::fprintf(stderr, "notice grab: %s\n", what.c_str());
  return 1;
}

// Where the notifier stands once it has slid in: the bottom right corner of the work area.
QRect Shown() {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  return {area.right() + 1 - kWidth, area.bottom() + 1 - kHeight, kWidth, kHeight};
}

QImage Screen(const QRect& rect) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
      .toImage();
}

// The skin's title strip (its top rows) stands fully in place.
bool NotifierIn() {
  const QImage shot = Screen(Shown());
  for (const QPoint p : {QPoint(4, 2), QPoint(kWidth / 2, 20), QPoint(kWidth - 30, 34)}) {
    const QColor c = shot.pixelColor(p);
    if (c.red() != 0x1f || c.green() != 0x5f || c.blue() != 0xbf)
      return false;
  }
  return true;
}

bool WaitFor(const std::function<bool()>& done) {
  return tvxtest::RunUntil(done, kBoundMs);
}

bool Save(const std::string& path) {
  const QImage shot = Screen(Shown());
  if (shot.isNull() || !shot.save(QString::fromStdString(path)))
    return false;
  std::printf("saved %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
  return true;
}

size_t ArchivedNotices(const tvxtest::TempHome& home) {
  std::ifstream in(home.file("log/Alimi.Hist"), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  net::CAlimiList list;
  net::LoadAlimiList(bytes.str(), list);
  return static_cast<size_t>(list.GetCount());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return Fail("usage: tvx-shell-NoticeOnX11 <folder>");
  QGuiApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("notice grab"))
    return missing;
  const std::string out = argv[1];

  tvxtest::FakeService service;
  service.Script().OnEach("N1300", [](const tvxtest::ReceivedMessage& msg) {
    return tvxtest::NoticeReply(
        msg, tvxtest::TodayYmd(), plat::Utf8ToCp949("12월 정기 점검 안내"),
        plat::Utf8ToCp949("12월 13일 02시부터 04시까지 서비스 점검이 있습니다. 자세한 내용: "
                          "http://dur.example.kr/notice/1213"));
  });
  const tvxtest::TempHome home;
  if (NotifierIn())
    return Fail("the corner already looks like a notice");

  {
    tvxtest::RunningTarvenix program(home);
    if (!program.UseDisplay())
      return Fail("no DISPLAY");
    program.UseBroker(service.Port());
    if (!program.Start())
      return Fail("tarvenix did not start: " + program.Failure());
    int code = -1;
    const bool returned = tvxtest::CallWithin(
        kBoundMs,
        [&] {
          auto session = program.Connect();
          automation::ObjectRef client;
          automation::Variant result;
          if (session->CreateObject(u"QuvaDur.Client", client) == automation::kOk &&
              quvadur::CallMember(*client, u"RequestAlimi", {}, &result) == automation::kOk)
            code = result.I4();
        },
        [&] { program.Terminate(); });
    if (!returned || code != 0)
      return Fail("RequestAlimi answered " + std::to_string(code));
    if (service.Script().Count() != 1 || ArchivedNotices(home) != 1)
      return Fail("the notice was not fetched into the archive");
    if (!WaitFor(NotifierIn))
      return Fail("the notifier did not slide in");
    if (!Save(out + "/notice.png"))
      return Fail("the grab could not be saved");
    if (const int status = program.Terminate(); status != 0)
      return Fail("tarvenix ended with " + std::to_string(status) + ": " + program.Failure());
  }
  if (!WaitFor([] { return !NotifierIn(); }))
    return Fail("the notifier stayed after the program ended");

  // The notice was neither clicked nor closed ([Alimi] CheckMsg 0): the next start shows it again.
  if (plat::GetProfileString(home.file("Sched.ini"), "Alimi", "CheckMsg", "-") != "0")
    return Fail("the notice counts as acknowledged");
  tvxtest::RunningTarvenix again(home);
  again.UseDisplay();
  again.UseBroker(service.Port());
  if (!again.Start())
    return Fail("tarvenix did not start again: " + again.Failure());
  if (!WaitFor(NotifierIn))
    return Fail("the start did not show the archived notice");
  if (!Save(out + "/notice-at-start.png"))
    return Fail("the grab could not be saved");
  if (service.Script().Count() != 1)
    return Fail("the start asked the service instead of reading the archive");
  if (const int status = again.Terminate(); status != 0)
    return Fail("tarvenix ended with " + std::to_string(status) + ": " + again.Failure());
  return 0;
}
