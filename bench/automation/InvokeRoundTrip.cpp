// Automation calls through the bus server (Invoke of Add: variant encoding, the dispatch map, the
// server's bus thread and its hand-over to the program's thread) against a bare D-Bus method served
// on the same program's thread, with 1, 16 and 64 clients calling at once, each on a connection of
// its own. Prints calls per second and the 99th percentile latency of both, and their ratios.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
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

const QString kService = QStringLiteral("kr.quva.Bench.p%1").arg(QCoreApplication::applicationPid());

// The server's objects live on a thread of their own, as the program's live on its UI thread; they
// are made and destroyed there, so nothing of theirs belongs to another thread.
class ServerThread {
 public:
  ServerThread() {
    classes_.Register({u"Bench.Adder", Guid{}, [] {
                         return MakeObject<Adder>();
                       }});
    thread_.start();
    context_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &context_,
        [this] {
          bus_ = std::make_unique<QDBusConnection>(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-server")));
          server_ = std::make_unique<bus::AutomationServer>(*bus_, classes_);
          echo_ = std::make_unique<Echo>();
          started_ = server_->Start(kService) &&
                     bus_->registerVirtualObject(QStringLiteral("/bench/echo"), echo_.get());
        },
        Qt::BlockingQueuedConnection);
  }
  ~ServerThread() {
    QMetaObject::invokeMethod(
        &context_,
        [this] {
          bus_->unregisterObject(QStringLiteral("/bench/echo"));
          echo_.reset();
          server_.reset();
          bus_.reset();
          QDBusConnection::disconnectFromBus(QStringLiteral("bench-server"));
          context_.moveToThread(QCoreApplication::instance()->thread());
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  bool started() const { return started_; }

 private:
  QThread thread_;
  QObject context_;
  ClassRegistry classes_;
  std::unique_ptr<QDBusConnection> bus_;
  std::unique_ptr<bus::AutomationServer> server_;
  std::unique_ptr<Echo> echo_;
  bool started_ = false;
};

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

// Latencies of every call of a run, and when its first call started and its last ended.
struct RunRecord {
  std::vector<double> micros;
  Clock::time_point first = Clock::time_point::max();
  Clock::time_point last = Clock::time_point::min();
};
std::mutex g_recordMu;
std::map<std::string, RunRecord> g_records;

template <class Call>
void Measure(benchmark::State& state, const char* kind, Call&& call) {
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
  RunRecord& record = g_records[std::string(kind) + "/" + std::to_string(state.threads())];
  record.micros.insert(record.micros.end(), micros.begin(), micros.end());
  record.first = std::min(record.first, first);
  record.last = std::max(record.last, last);
}

void BM_BareMethodCall(benchmark::State& state) {
  Client& client = g_clients.at(static_cast<size_t>(state.thread_index()));
  Measure(state, "bare", [&] {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/bench/echo"), QStringLiteral("kr.quva.Bench"), QStringLiteral("Echo"));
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
};

Summary Summarize(RunRecord record) {
  Summary summary;
  if (record.micros.empty())
    return summary;
  std::sort(record.micros.begin(), record.micros.end());
  summary.p99 = record.micros[(record.micros.size() * 99) / 100];
  const double seconds = std::chrono::duration<double>(record.last - record.first).count();
  summary.callsPerSecond = seconds > 0 ? static_cast<double>(record.micros.size()) / seconds : 0;
  return summary;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  ServerThread server;
  if (!server.started()) {
    std::fprintf(stderr, "no session bus or the bench server did not start\n");
    return 1;
  }
  g_clients.resize(kMostClients);
  for (int i = 0; i < kMostClients; ++i) {
    Client& client = g_clients[static_cast<size_t>(i)];
    client.session = quvadur::ClientSession::Connect(kService);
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

  std::printf("\n%8s %14s %12s %16s %14s %12s %10s\n", "clients", "bare calls/s", "bare p99 us",
              "automation c/s", "autom. p99 us", "throughput", "p99");
  for (int clients : {1, 16, kMostClients}) {
    const Summary bare = Summarize(g_records["bare/" + std::to_string(clients)]);
    const Summary automation = Summarize(g_records["automation/" + std::to_string(clients)]);
    if (bare.callsPerSecond <= 0 || automation.callsPerSecond <= 0 || bare.p99 <= 0)
      continue;
    std::printf("%8d %14.0f %12.1f %16.0f %14.1f %11.2fx %9.2fx\n", clients, bare.callsPerSecond, bare.p99,
                automation.callsPerSecond, automation.p99, automation.callsPerSecond / bare.callsPerSecond,
                automation.p99 / bare.p99);
  }
  std::printf("(throughput = automation / bare calls per second; p99 = automation / bare latency)\n");

  for (Client& client : g_clients) {
    client.adder.reset();
    client.session.reset();
    client.bare.reset();
    QDBusConnection::disconnectFromBus(client.bareName);
  }
  return 0;
}
