// What it costs a call to know, before it tells the service anything about a prescription, what the
// prescription still owes (docs/prescription-life.md, "The principle"): in a folder with its resident
// number key file, and in one without (every installation until its first kept word), where the store's
// header tells that no word was ever kept. The knowing alone (PrescriptionLife::BeforeTelling), and whole
// calls in process against the fake service on loopback: a check and a cancellation, against the plain
// way in the same run, a Test (the same check, which tells the service nothing about the prescription's
// life and so knows nothing first) and a help text request (one exchange about nothing kept).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "automation/ClassRegistry.h"
#include "automation/client/NamedCalls.h"
#include "bench/support/RatioReporter.h"
#include "check/objects/Client.h"
#include "check/objects/QuvaDurClasses.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/PrescriptionLife.h"
#include "core/store/TableStatements.h"
#include "net/errors/ErrorCodeTable.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

constexpr const char16_t* kJumin = u"8005121234567";
constexpr const char16_t* kGrant = u"2026121200001";

struct Fixture {
  tvxtest::TempHome home;
  tvxtest::FakeService service;
  automation::ClassRegistry classes;
  ObjectRef client, prescription, results;
  std::string keyPath;

  Fixture() {
    home.write("tarvenix.ini", "[Broker]\nBroker=1\nBRO_Host1=127.0.0.1\nBRO_Port1=" +
                                   std::to_string(service.Port()) + "\n[Option]\nStandard_Result_Window=0\n");
    home.write("Sched.ini", "[SyncDB]\nAdminCode=11111111\n");
    core::g_cfgDur.Initialize();
    core::g_strAdminCodeA.Set("11111111");
    net::LoadErrorCodeTable();
    { tvxtest::ReferenceDbFixture reference(core::g_cfgDur->m_strRefDbPathUtf8); }
    core::CDurDb db;
    db.Open();
    for (const core::CDurTableDef* def : {&core::g_tblDurPrsc, &core::g_tblDurMedi, &core::g_tblDurResult})
      core::CreateTableIfMissing(db, *def);
    // A folder that never kept a word, as a start leaves it.
    core::MarkIfNeverKept(db);
    db.Close();
    keyPath = core::CResidentScramble::KeyPath();
    core::CResidentScramble::LoadOrCreate();
    service.Script().On("N0100", tvxtest::Reply::Status('0'));
    service.Script().On("N0200", tvxtest::Reply::Status('0'));
    service.Script().On("N0500", tvxtest::Reply::Status('0'));
    service.Script().On("N0900", tvxtest::Reply::Status('0'));
    check::RegisterQuvaDurClasses(classes);
    classes.Create(u"QuvaDur.Client", client);
    classes.Create(u"QuvaDur.Prescription", prescription);
    classes.Create(u"QuvaDur.ResultSet", results);
    for (const auto& [name, value] : tvxtest::kSampleHeader)
      quvadur::PutProperty(*prescription, name, Variant(value));
    quvadur::PutProperty(*prescription, u"JuminNo", Variant(kJumin));
    quvadur::PutProperty(*prescription, u"MprscGrantNo", Variant(kGrant));
    quvadur::CallMember(
        *prescription, u"AddMedicine",
        {int32_t{3}, u"641900010", u"약", u"111001ATB", u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""});
  }

  // The key file is there (argument 0) or moved away (1).
  void UseKeyFile(bool present) const {
    std::error_code ignored;
    if (present && !std::filesystem::exists(keyPath))
      std::filesystem::rename(keyPath + ".aside", keyPath, ignored);
    if (!present && std::filesystem::exists(keyPath))
      std::filesystem::rename(keyPath, keyPath + ".aside", ignored);
  }
};

Fixture* g_fixture = nullptr;

void BM_BeforeTelling(benchmark::State& state) {
  g_fixture->UseKeyFile(state.range(0) == 0);
  const core::PrescriptionLife life("8005121234567", "2026121200001");
  for (auto _ : state) {
    core::WordsOnTheirWay::Telling telling;
    if (life.BeforeTelling(1000, telling) != 0) {
      state.SkipWithError("the call could not know");
      break;
    }
  }
  g_fixture->UseKeyFile(true);
}
BENCHMARK(BM_BeforeTelling)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A check (0), a Test of the same prescription (1, the plain way) or a cancellation (2), with the key
// file there (second argument 0) or moved away (1).
void BM_Call(benchmark::State& state) {
  g_fixture->UseKeyFile(state.range(1) == 0);
  auto& client = static_cast<check::CClient&>(*g_fixture->client);
  for (auto _ : state) {
    int code = 0;
    switch (state.range(0)) {
      case 0:
        code = client.Check(g_fixture->prescription.get(), g_fixture->results.get());
        break;
      case 1:
        code = client.Test(g_fixture->prescription.get(), g_fixture->results.get());
        break;
      default:
        code = client.MprscCancel(u"M", kJumin, u"20261212", u"11111111", kGrant, u"M1", u"취소", u"");
        break;
    }
    if (code != 0) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  g_fixture->UseKeyFile(true);
}
BENCHMARK(BM_Call)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void Ratio(const tvxbench::RatioReporter& reporter, const char* what, const char* name, const char* plain) {
  const double time = reporter.RealTime(name);
  const double base = reporter.RealTime(plain);
  if (time > 0 && base > 0)
    std::printf("%s: %.1f us, the plain way %.1f us, ratio %.2f\n", what, time * 1e6, base * 1e6,
                time / base);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Fixture fixture;
  if (!fixture.client) {
    std::fprintf(stderr, "the client object could not be made\n");
    return 1;
  }
  g_fixture = &fixture;
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Ratio(reporter, "Knowing before telling, without the key file / with it (goal: within 1.2)",
        "BM_BeforeTelling/1", "BM_BeforeTelling/0");
  Ratio(reporter, "A check with the key file, against a Test", "BM_Call/0/0", "BM_Call/1/0");
  Ratio(reporter, "A check without the key file, against a Test", "BM_Call/0/1", "BM_Call/1/1");
  Ratio(reporter, "A cancellation without the key file / with it (goal: within 1.2)", "BM_Call/2/1",
        "BM_Call/2/0");
  g_fixture = nullptr;
  return 0;
}
