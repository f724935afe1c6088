// Round trip of a trivial automation call (Invoke of Add through the bus, with variant encoding and
// the dispatch map) against a bare D-Bus method call to the same server thread. Prints the ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/AutomationServer.h"

namespace {

using namespace automation;

class Adder : public AutomationObject {
 public:
  std::u16string ClassName() const override { return u"Adder"; }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method(u"Add", {{VarType::I4}, {VarType::I4}}, VarType::I4,
               [](AutomationObject&, DispatchArgs& a) { return Variant(a.I4(0) + a.I4(1)); });
      return m;
    }();
    return map;
  }
};

// The baseline: answers any call under /bench/echo with its first argument.
class Echo : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    connection.send(message.createReply(message.arguments().value(0)));
    return true;
  }
};

const QString kService = QStringLiteral("kr.quva.Bench.p%1").arg(QCoreApplication::applicationPid());

struct Fixture {
  QThread thread;
  ClassRegistry classes;
  std::unique_ptr<QDBusConnection> serverBus;
  bus::AutomationServer* server = nullptr;
  Echo* echo = nullptr;
  std::shared_ptr<quvadur::ClientSession> session;
  ObjectRef adder;
  std::vector<DispId> ids;

  Fixture() {
    classes.Register({u"Bench.Adder", Guid{}, [] {
                        return MakeObject<Adder>();
                      }});
    serverBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-server")));
    thread.start();
    // The server objects live on their own thread, as the program's live on its UI thread.
    server = new bus::AutomationServer(*serverBus, classes);
    echo = new Echo;
    server->moveToThread(&thread);
    echo->moveToThread(&thread);
    server->Start(kService);
    serverBus->registerVirtualObject(QStringLiteral("/bench/echo"), echo);
    session = quvadur::ClientSession::Connect(kService);
    session->CreateObject(u"Bench.Adder", adder);
    adder->GetIDsOfNames({u"Add"}, ids);
  }
  ~Fixture() {
    adder.reset();
    session.reset();
    QMetaObject::invokeMethod(
        server,
        [this] {
          delete server;
          delete echo;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
};

Fixture* g_fixture = nullptr;

void BM_BareMethodCall(benchmark::State& state) {
  QDBusConnection& bus = g_fixture->session->connection();
  for (auto _ : state) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/bench/echo"), QStringLiteral("kr.quva.Bench"), QStringLiteral("Echo"));
    call << 42;
    const QDBusMessage reply = bus.call(call, QDBus::Block, INT_MAX);
    benchmark::DoNotOptimize(reply.arguments().value(0).toInt());
  }
}
BENCHMARK(BM_BareMethodCall)->UseRealTime();

void BM_AutomationInvoke(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Variant> args{int32_t{40}, int32_t{2}};
    Variant result;
    ErrorInfo error;
    if (Failed(g_fixture->adder->Invoke(g_fixture->ids.at(0), kMethod, args, result, error)) ||
        result.I4() != 42) {
      state.SkipWithError("Invoke failed");
      break;
    }
  }
}
BENCHMARK(BM_AutomationInvoke)->UseRealTime();

// Keeps the per-iteration times so that the ratio can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0)
        perIteration[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Fixture fixture;
  if (!fixture.adder) {
    std::fprintf(stderr, "no session bus or the bench server did not start\n");
    return 1;
  }
  g_fixture = &fixture;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.perIteration["BM_BareMethodCall/real_time"];
  const double invoke = reporter.perIteration["BM_AutomationInvoke/real_time"];
  if (bare > 0 && invoke > 0)
    std::printf("Invoke / bare call ratio: %.2f\n", invoke / bare);
  g_fixture = nullptr;
  return 0;
}
