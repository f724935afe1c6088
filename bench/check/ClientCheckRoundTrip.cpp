// One automation Check of a two-drug prescription (local engine on a one-rule reference database, then
// a plain exchange with the fake service) called by a billing program through the bus and the client
// library, against the same check driven in process on the same objects' classes, in one run. The
// server objects live on a thread of their own, as the program's live on its UI thread. Prints the
// ratio bus / in process; the goal is to stay within 1.5x.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <cstdio>
#include <memory>

#include "automation/ClassRegistry.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/AutomationServer.h"
#include "bench/support/RatioReporter.h"
#include "check/objects/Client.h"
#include "check/objects/Prescription.h"
#include "check/objects/QuvaDurClasses.h"
#include "check/objects/ResultSet.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/DurItem.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

// Times one Check of a two-drug prescription in two ways in one run: through an automation server
// reached over the session bus by a ClientSession, and directly on objects made in process from
// the same ClassRegistry. Fixture prepares both sides: a temporary home whose settings point at a
// fake service, a reference database with one pair rule, the store's tables, a server living on
// its own QThread, and two filled prescriptions. main builds it, runs both benchmarks into a
// RatioReporter and prints their real-time ratio. The service name carries the process id, so runs
// at the same time do not share a name.
const QString kService = QStringLiteral("kr.quva.BenchCheck.p%1").arg(QCoreApplication::applicationPid());

// The prescription's two drugs, which a pair rule joins.
const std::pair<const char16_t*, const char16_t*> kDrugs[] = {{u"641900010", u"111001ATB"},
                                                              {u"642100020", u"222001ATB"}};

// Both prescriptions are filled by this one routine so that each side checks identical data.
void Fill(automation::AutomationObject& prescription) {
  for (const auto& [name, value] : tvxtest::kSampleHeader)
    quvadur::PutProperty(prescription, name, Variant(value));
  for (const auto& [drug, ingredient] : kDrugs)
    quvadur::CallMember(
        prescription, u"AddMedicine",
        {int32_t{3}, drug, u"약", ingredient, u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""});
}

struct Fixture {
  tvxtest::TempHome home;
  tvxtest::FakeService service;
  QThread thread;
  automation::ClassRegistry classes;
  std::unique_ptr<QDBusConnection> serverBus;
  automation::bus::AutomationServer* server = nullptr;
  std::shared_ptr<quvadur::ClientSession> session;
  ObjectRef client, prescription, results;                 // through the bus
  ObjectRef localClient, localPrescription, localResults;  // in process

  // The settings file is written before g_cfgDur.Initialize, so the initialised settings send the
  // broker to the fake service's loopback port.
  Fixture() {
    home.write("tarvenix.ini", "[Broker]\nBroker=1\nBRO_Host1=127.0.0.1\nBRO_Port1=" +
                                   std::to_string(service.Port()) + "\n[Option]\nStandard_Result_Window=0\n");
    core::g_cfgDur.Initialize();
    net::LoadErrorCodeTable();
    tvxtest::ReferenceDbFixture ref(core::g_cfgDur->m_strRefDbPathUtf8);
    // This rule joins the two drugs' ingredients, so each check yields exactly one finding;
    // BM_CheckInProcess relies on that count.
    ref.Insert("TB_PAIR", {{"CMPT_A", "111001ATB"}, {"CMPT_B", "222001ATB"}, {"CND", "1"}, {"GRD", "B"}});
    core::CDurDb db;
    db.Open();
    for (const core::CDurTableDef* def : {&core::g_tblDurPrsc, &core::g_tblDurMedi, &core::g_tblDurResult})
      core::CreateTableIfMissing(db, *def);
    db.Close();
    // The service answers with the findings it was sent.
    tvxtest::Reply reply = tvxtest::Reply::Status('2');
    // The reply carries the message's third table when it has at least three, or an empty table
    // otherwise.
    reply.transform = [](const tvxtest::ReceivedMessage& msg, std::string) {
      return tvxtest::EncodeBody({msg.tables.size() >= 3 ? msg.tables[2] : tvxtest::WireTable()});
    };
    service.Script().On("N0100", reply);

    check::RegisterQuvaDurClasses(classes);
    serverBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-check-server")));
    // The server is made on this thread and then moved, so its work runs on the started thread.
    // Start is queued there and blocks until it returns, which is why capturing started by
    // reference holds.
    thread.start();
    server = new automation::bus::AutomationServer(*serverBus, classes);
    server->moveToThread(&thread);
    bool started = false;
    QMetaObject::invokeMethod(
        server, [&] { started = server->Start(kService); }, Qt::BlockingQueuedConnection);
    // On failure the object references stay empty, and main reports that the server did not start.
    if (!started)
      return;
    session = quvadur::ClientSession::Connect(kService);
    session->CreateObject(u"QuvaDur.Client", client);
    session->CreateObject(u"QuvaDur.Prescription", prescription);
    session->CreateObject(u"QuvaDur.ResultSet", results);
    // Filling this prescription makes one bus call per property and per medicine.
    Fill(*prescription);

    classes.Create(u"QuvaDur.Client", localClient);
    classes.Create(u"QuvaDur.Prescription", localPrescription);
    classes.Create(u"QuvaDur.ResultSet", localResults);
    Fill(*localPrescription);
  }
  // Bus references and the session are released while the server still exists. The server is then
  // deleted on its own thread before that thread is stopped.
  ~Fixture() {
    client.reset();
    prescription.reset();
    results.reset();
    session.reset();
    QMetaObject::invokeMethod(
        server, [this] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    localClient.reset();
    localPrescription.reset();
    localResults.reset();
  }
};

Fixture* g_fixture = nullptr;

void BM_CheckInProcess(benchmark::State& state) {
  // The cast assumes the registered QuvaDur.Client class is check::CClient. Check is called
  // directly, bypassing dispatch.
  auto& client = static_cast<check::CClient&>(*g_fixture->localClient);
  for (auto _ : state) {
    const int code = client.Check(g_fixture->localPrescription.get(), g_fixture->localResults.get());
    if (code != 0 || static_cast<check::CResultSet&>(*g_fixture->localResults).Totalcnt() != 1) {
      state.SkipWithError("the in-process check failed");
      break;
    }
  }
}
BENCHMARK(BM_CheckInProcess)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CheckThroughTheBus(benchmark::State& state) {
  for (auto _ : state) {
    Variant code;
    // Both the call and the returned code must succeed, with the code equal to 0.
    if (automation::Failed(quvadur::CallMember(*g_fixture->client, u"Check",
                                               {g_fixture->prescription, g_fixture->results}, &code)) ||
        code.I4() != 0) {
      state.SkipWithError("the check through the bus failed");
      break;
    }
  }
}
BENCHMARK(BM_CheckThroughTheBus)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Fixture fixture;
  if (!fixture.client || !fixture.localClient) {
    std::fprintf(stderr, "no session bus or the bench server did not start\n");
    return 1;
  }
  g_fixture = &fixture;
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double local = reporter.RealTime("BM_CheckInProcess");
  const double bus = reporter.RealTime("BM_CheckThroughTheBus");
  // A ratio is printed only when both benchmarks ran and reported a time.
  if (local > 0 && bus > 0)
    std::printf("Check through the bus / in process ratio: %.2f (goal: within 1.5)\n", bus / local);
  // The global is cleared before the fixture goes out of scope.
  g_fixture = nullptr;
  return 0;
}
