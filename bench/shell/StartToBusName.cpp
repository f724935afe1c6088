// From exec to the bus name claimed, and the resident size once idle: tarvenix started for automation
// on the default program folder, against a bare Qt widgets program that only claims a name, in one run
// and on the same bus. Prints both ratios; the goals are both within 1.5x of the bare program's. The
// ratios are of the starts a workstation makes every day: each program is started once unmeasured
// first, and that first start on a fresh program folder (where tarvenix creates its local database
// and writes its default settings, each file flushed to disk) is reported on a line of its own.
// Then the first page opening, which the program pays only when a web page is first wanted: the web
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
#include <cstdio>
#include <filesystem>
#include <map>

#include "tests/support/LoopbackWebServer.h"
#include "tests/support/TempHome.h"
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

void Measure(benchmark::State& state, const QString& program, const QStringList& arguments,
             const QString& name, const QProcessEnvironment& environment) {
  const Sample first = RunOnce(program, arguments, name, environment);
  if (first.seconds < 0) {
    state.SkipWithError("the program did not claim its bus name");
    return;
  }
  double resident = 0;
  for (auto _ : state) {
    const Sample sample = RunOnce(program, arguments, name, environment);
    if (sample.seconds < 0) {
      state.SkipWithError("the program did not claim its bus name");
      return;
    }
    state.SetIterationTime(sample.seconds);
    resident += sample.residentMb;
  }
  state.counters["resident_MB"] = resident / static_cast<double>(state.iterations());
  state.counters["first_start_ms"] = first.seconds * 1000.0;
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

void BM_BareQtProgram(benchmark::State& state) {
  const QString name = QStringLiteral("kr.quva.BenchBare.p%1").arg(QCoreApplication::applicationPid());
  Measure(state, QStringLiteral(TVX_BARE_PROGRAM), {name}, name, g_programs->environment);
}
BENCHMARK(BM_BareQtProgram)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Tarvenix(benchmark::State& state) {
  Measure(state, QStringLiteral(TVX_TARVENIX), {QStringLiteral("-Embedding")},
          QStringLiteral("kr.quva.QuvaDur"), g_programs->environment);
}
BENCHMARK(BM_Tarvenix)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0 && !run.error_occurred) {
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto resident = run.counters.find("resident_MB");
        if (resident != run.counters.end())
          residentMb[run.run_name.function_name] = resident->second.value;
        auto first = run.counters.find("first_start_ms");
        if (first != run.counters.end())
          firstStartMs[run.run_name.function_name] = first->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds, residentMb, firstStartMs;
};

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
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.seconds["BM_BareQtProgram"], tarvenix = reporter.seconds["BM_Tarvenix"];
  const double bareMb = reporter.residentMb["BM_BareQtProgram"],
               tarvenixMb = reporter.residentMb["BM_Tarvenix"];
  if (bare > 0 && tarvenix > 0 && bareMb > 0) {
    std::printf("exec to bus name: tarvenix / bare Qt program = %.2f (goal: within 1.5)\n", tarvenix / bare);
    std::printf(
        "idle resident size: tarvenix %.1f MB, bare Qt program %.1f MB, ratio %.2f (goal: within 1.5)\n",
        tarvenixMb, bareMb, tarvenixMb / bareMb);
    std::printf(
        "first start on a fresh program folder: tarvenix %.0f ms, bare Qt program %.0f ms (no goal)\n",
        reporter.firstStartMs["BM_Tarvenix"], reporter.firstStartMs["BM_BareQtProgram"]);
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
