// Automation calls through the bus server (Invoke of Add: variant encoding, the dispatch map, the
// server's bus thread and its hand-over to the program's thread) against a bare D-Bus method served
// on the same program's thread, with 1, 16 and 64 clients calling at once, each on a connection of
// its own. Prints calls per second and the 99th percentile latency of both, and their ratios.
//
// The server runs as a program of its own (this one, started with --serve NAME), its main thread
// being the program's thread as in the resident program; the clients are threads of this one.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/client/ClientSession.h"
#include "automation/dbus/AutomationServer.h"

namespace {

using namespace automation;
using Clock = std::chrono::steady_clock;

constexpr int kMostClients = 64;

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

// The server program: the automation server and the bare method on one connection, served by the
// main thread until the bench ends it.
int Serve(int argc, char** argv, const QString& service) {
  QCoreApplication app(argc, argv);
  ClassRegistry classes;
  classes.Register({u"Bench.Adder", Guid{}, [] {
                      return MakeObject<Adder>();
                    }});
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus::AutomationServer server(bus, classes);
  Echo echo;
  if (!server.Start(service) || !bus.registerVirtualObject(QStringLiteral("/bench/echo"), &echo))
    return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

// One calling client: a session with its adder for the automation calls, a plain connection for
// the bare ones.
struct Client {
  std::shared_ptr<quvadur::ClientSession> session;
  ObjectRef adder;
  DispId add = 0;
  std::unique_ptr<QDBusConnection> bare;
  QString bareName;
};

std::vector<Client> g_clients;
QString g_service;

// Latencies of every call of a run, when its first call started and its last ended, and the
// server program's CPU time over the run. Each run replaces the one before (Google Benchmark runs
// a few short ones first to choose the number of iterations), so the last, measured run remains.
struct RunRecord {
  std::vector<double> micros;
  Clock::time_point first = Clock::time_point::max();
  Clock::time_point last = Clock::time_point::min();
  double serverCpuSeconds = 0;
};
std::mutex g_recordMu;
std::map<std::string, RunRecord> g_records;
qint64 g_serverPid = 0;

// User and system time the server program has used so far (from /proc/<pid>/stat).
double ServerCpuSeconds() {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(g_serverPid));
  if (!stat.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray text = stat.readAll();
  // The fields after the parenthesised command name: state is field 3, utime 14, stime 15.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13)
    return 0;
  return static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

template <class Call>
void Measure(benchmark::State& state, const char* kind, Call&& call) {
  const std::string key = std::string(kind) + "/" + std::to_string(state.threads());
  double cpuStart = 0;
  if (state.thread_index() == 0) {
    std::lock_guard<std::mutex> lock(g_recordMu);
    g_records[key] = RunRecord();
    cpuStart = ServerCpuSeconds();
  }
  std::vector<double> micros;
  const Clock::time_point first = Clock::now();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!call()) {
      state.SkipWithError("call failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  const Clock::time_point last = Clock::now();
  std::lock_guard<std::mutex> lock(g_recordMu);
  RunRecord& record = g_records[key];
  record.micros.insert(record.micros.end(), micros.begin(), micros.end());
  record.first = std::min(record.first, first);
  record.last = std::max(record.last, last);
  // Every thread has finished its calls when the first one leaves its loop.
  if (state.thread_index() == 0)
    record.serverCpuSeconds = ServerCpuSeconds() - cpuStart;
}

void BM_BareMethodCall(benchmark::State& state) {
  Client& client = g_clients.at(static_cast<size_t>(state.thread_index()));
  Measure(state, "bare", [&] {
    QDBusMessage call = QDBusMessage::createMethodCall(
        g_service, QStringLiteral("/bench/echo"), QStringLiteral("kr.quva.Bench"), QStringLiteral("Echo"));
    call << 42;
    const QDBusMessage reply = client.bare->call(call, QDBus::Block, INT_MAX);
    return reply.arguments().value(0).toInt() == 42;
  });
}

void BM_AutomationInvoke(benchmark::State& state) {
  Client& client = g_clients.at(static_cast<size_t>(state.thread_index()));
  Measure(state, "automation", [&] {
    std::vector<Variant> args{int32_t{40}, int32_t{2}};
    Variant result;
    ErrorInfo error;
    return Succeeded(client.adder->Invoke(client.add, kMethod, args, result, error)) && result == Variant(42);
  });
}

BENCHMARK(BM_BareMethodCall)->Threads(1)->Threads(16)->Threads(kMostClients)->UseRealTime();
BENCHMARK(BM_AutomationInvoke)->Threads(1)->Threads(16)->Threads(kMostClients)->UseRealTime();

struct Summary {
  double callsPerSecond = 0;
  double p99 = 0;
  double serverCpuMicrosPerCall = 0;
};

Summary Summarize(RunRecord record) {
  Summary summary;
  if (record.micros.empty())
    return summary;
  std::sort(record.micros.begin(), record.micros.end());
  summary.p99 = record.micros[(record.micros.size() * 99) / 100];
  const double seconds = std::chrono::duration<double>(record.last - record.first).count();
  summary.callsPerSecond = seconds > 0 ? static_cast<double>(record.micros.size()) / seconds : 0;
  summary.serverCpuMicrosPerCall = 1e6 * record.serverCpuSeconds / static_cast<double>(record.micros.size());
  return summary;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
    return Serve(argc, argv, QString::fromUtf8(argv[2]));

  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_service = QStringLiteral("kr.quva.Bench.p%1").arg(QCoreApplication::applicationPid());
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), g_service});
  if (!server.waitForReadyRead(30000) || !server.readLine().startsWith("ready")) {
    std::fprintf(stderr, "no session bus or the bench server did not start\n");
    return 1;
  }
  g_serverPid = server.processId();
  g_clients.resize(kMostClients);
  for (int i = 0; i < kMostClients; ++i) {
    Client& client = g_clients[static_cast<size_t>(i)];
    client.session = quvadur::ClientSession::Connect(g_service);
    std::vector<DispId> ids;
    if (Failed(client.session->CreateObject(u"Bench.Adder", client.adder)) ||
        Failed(client.adder->GetIDsOfNames({u"Add"}, ids))) {
      std::fprintf(stderr, "client %d could not reach the bench server\n", i);
      return 1;
    }
    client.add = ids.at(0);
    client.bareName = QStringLiteral("bench-bare-%1").arg(i);
    client.bare = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, client.bareName));
  }
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\n%7s | %10s %10s %10s | %10s %10s %10s | %10s %10s %10s\n", "clients", "bare c/s", "p99 us",
              "server us", "autom. c/s", "p99 us", "server us", "throughput", "p99", "server");
  for (int clients : {1, 16, kMostClients}) {
    const Summary bare = Summarize(g_records["bare/" + std::to_string(clients)]);
    const Summary automation = Summarize(g_records["automation/" + std::to_string(clients)]);
    if (bare.callsPerSecond <= 0 || automation.callsPerSecond <= 0 || bare.p99 <= 0)
      continue;
    std::printf("%7d | %10.0f %10.1f %10.1f | %10.0f %10.1f %10.1f | %9.2fx %9.2fx %9.2fx\n", clients,
                bare.callsPerSecond, bare.p99, bare.serverCpuMicrosPerCall, automation.callsPerSecond,
                automation.p99, automation.serverCpuMicrosPerCall,
                automation.callsPerSecond / bare.callsPerSecond, automation.p99 / bare.p99,
                bare.serverCpuMicrosPerCall > 0
                    ? automation.serverCpuMicrosPerCall / bare.serverCpuMicrosPerCall
                    : 0);
  }
  std::printf(
      "ratios are automation / bare: calls per second, 99th percentile latency, server CPU time per call\n");

  for (Client& client : g_clients) {
    client.adder.reset();
    client.session.reset();
    client.bare.reset();
    QDBusConnection::disconnectFromBus(client.bareName);
  }
  server.terminate();
  server.waitForFinished(10000);
  return 0;
}
