// From exec to the bus name claimed, and the resident size once idle: tarvenix started for automation
// on the default program folder, against a bare Qt widgets program that only claims a name, in one run
// and on the same bus, the two started in turn. Prints both ratios, of the medians; the goals are both
// within 1.5x of the bare program's. The ratios are of the starts a workstation makes every day: each program
// is started once unmeasured first, and that first start on a fresh program folder (where tarvenix creates
// its local database and writes its default settings, each file flushed to disk) is reported on a line of its
// own. Then the first page opening, which the program pays only when a web page is first wanted: the web
// engine module loaded, the engine started and a page on loopback loaded into its view (reported, no
// goal).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/support/Median.h"
#include "bench/support/RatioReporter.h"
#include "tests/support/fakes/LoopbackWebServer.h"
#include "tests/support/fixtures/TempHome.h"
#include "ui/controls/IWebView.h"
#include "ui/controls/WebViewModule.h"

namespace {

namespace fs = std::filesystem;

// How long a started program is left to settle before its resident size is read.
constexpr int kSettleMs = 500;

struct Sample {
  double seconds = -1;  // exec to the name claimed; negative when it never was
  double residentMb = 0;
};

double ResidentMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

Sample RunOnce(const QString& program, const QStringList& arguments, const QString& name,
               const QProcessEnvironment& environment) {
  Sample sample;
  QDBusServiceWatcher watcher(name, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
  QEventLoop loop;
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  process.start(program, arguments);
  loop.exec();
  if (QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) {
    sample.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    sample.residentMb = ResidentMb(process.processId());
  }
  process.terminate();
  if (!process.waitForFinished(20000))
    process.kill();
  process.waitForFinished(5000);
  return sample;
}

struct Programs {
  tvxtest::TempHome home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

  Programs() {
    for (const auto& file : fs::directory_iterator(TVX_PROGRAM_DEFAULTS))
      fs::copy_file(file.path(), fs::path(home.path()) / file.path().filename());
    for (const char* name : {"TARVENIX_HOME", "TARVENIX_REGISTRY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
      environment.insert(QLatin1String(name), qEnvironmentVariable(name));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.file("share")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
};

Programs* g_programs = nullptr;

struct Program {
  QString path;
  QStringList arguments;
  QString name;
  std::vector<Sample> samples;
  Sample first;
};

double MedianOf(const std::vector<Sample>& samples, double Sample::*field) {
  std::vector<double> values;
  for (const Sample& s : samples)
    values.push_back(s.*field);
  return tvxbench::Median(values);
}

// The two programs are started in turn, one pair per iteration (which one goes first alternates), and
// the medians are compared: a load that comes and goes on a shared machine then weighs on both alike,
// and one start that a burst of load stretched does not move the figure.
void BM_StartToBusName(benchmark::State& state) {
  const QString bareName = QStringLiteral("kr.quva.BenchBare.p%1").arg(QCoreApplication::applicationPid());
  Program bare{QStringLiteral(TVX_BARE_PROGRAM), {bareName}, bareName, {}, {}};
  Program tarvenix{QStringLiteral(TVX_TARVENIX),
                   {QStringLiteral("-Embedding")},
                   QStringLiteral("kr.quva.QuvaDur"),
                   {},
                   {}};
  for (Program* p : {&bare, &tarvenix}) {
    p->first = RunOnce(p->path, p->arguments, p->name, g_programs->environment);
    if (p->first.seconds < 0) {
      state.SkipWithError("a program did not claim its bus name");
      return;
    }
  }
  bool bareFirst = true;
  for (auto _ : state) {
    for (Program* p : bareFirst ? std::array{&bare, &tarvenix} : std::array{&tarvenix, &bare}) {
      const Sample sample = RunOnce(p->path, p->arguments, p->name, g_programs->environment);
      if (sample.seconds < 0) {
        state.SkipWithError("a program did not claim its bus name");
        return;
      }
      p->samples.push_back(sample);
    }
    bareFirst = !bareFirst;
    state.SetIterationTime(tarvenix.samples.back().seconds);
  }
  state.counters["bare_ms"] = MedianOf(bare.samples, &Sample::seconds) * 1000.0;
  state.counters["tarvenix_ms"] = MedianOf(tarvenix.samples, &Sample::seconds) * 1000.0;
  state.counters["bare_MB"] = MedianOf(bare.samples, &Sample::residentMb);
  state.counters["tarvenix_MB"] = MedianOf(tarvenix.samples, &Sample::residentMb);
  state.counters["bare_first_ms"] = bare.first.seconds * 1000.0;
  state.counters["tarvenix_first_ms"] = tarvenix.first.seconds * 1000.0;
}
BENCHMARK(BM_StartToBusName)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// Milliseconds from loading the web engine module to the first page's content asked for (the page's
// picture, which the engine requests once it has the page); negative when it never came.
double FirstPageOpeningMs() {
  tvxtest::LoopbackWebServer https(tvxtest::LoopbackWebServer::Scheme::Https);
  https.Page("/page", "<html><body><p>page</p><img src='/picture'></body></html>");
  // The server's certificate is its own; the engine takes it as if it were installed.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-certificate-errors");
  QWidget window;
  window.resize(1024, 768);
  QElapsedTimer clock;
  clock.start();
  ui::WebViewModule module(TVX_WEBVIEW_MODULE, {});
  ui::IWebView* view = module.CreateView(&window);
  if (!view)
    return -1;
  view->Widget()->resize(window.size());
  window.show();
  const std::string url = https.Url("/page");
  view->Navigate(std::u16string(url.begin(), url.end()), 0, u"", "", u"");
  QEventLoop loop;
  QTimer poll, guard;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const auto& asked = https.Requests();
    if (std::find(asked.begin(), asked.end(), "/picture") != asked.end())
      loop.quit();
  });
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(1);
  guard.start(60000);
  loop.exec();
  const auto& asked = https.Requests();
  if (std::find(asked.begin(), asked.end(), "/picture") == asked.end())
    return -1;
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // The first page opens in a window of this process, which needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The temporary program folder and runtime folder first: this process runs in them as well.
  Programs programs;
  g_programs = &programs;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::fprintf(stderr, "no session bus (run inside dbus-run-session)\n");
    return 1;
  }
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto c = [&](const char* counter) {
    return reporter.Counter("BM_StartToBusName", counter);
  };
  if (c("bare_ms") > 0 && c("tarvenix_ms") > 0 && c("bare_MB") > 0) {
    std::printf("exec to bus name: tarvenix / bare Qt program = %.2f (goal: within 1.5)\n",
                c("tarvenix_ms") / c("bare_ms"));
    std::printf(
        "idle resident size: tarvenix %.1f MB, bare Qt program %.1f MB, ratio %.2f (goal: within 1.5)\n",
        c("tarvenix_MB"), c("bare_MB"), c("tarvenix_MB") / c("bare_MB"));
    std::printf(
        "first start on a fresh program folder: tarvenix %.0f ms, bare Qt program %.0f ms (no goal)\n",
        c("tarvenix_first_ms"), c("bare_first_ms"));
  }
  const double firstPage = FirstPageOpeningMs();
  if (firstPage >= 0)
    std::printf(
        "first page opening: %.0f ms (web engine module loaded, engine started, a loopback page loaded; "
        "no goal)\n",
        firstPage);
  else
    std::printf("first page opening: the web engine module could not show a page\n");
  g_programs = nullptr;
  return 0;
}
