// The sample check as a Windows billing program under Wine makes it through the bridge (the library in
// the program, its helper, the bus) against the same check made by a native billing program through
// libquvadur-client, and one member call's round trip both ways, in one run against the same program
// (tarvenix on a private bus, the fake service as its broker). One check is what a billing program does
// for a prescription: it makes a prescription and a result set, fills in the sample's header and its two
// drugs, calls Check, reads the answer and each finding and drops both objects. Prints the ratios
// bridge / native; the goal for the check is 2 at the most.
//
// The prefix is made in a temporary folder (half a minute), or TVX_WINE_PREFIX names one to use (and
// register). Without the bridge's Windows half or Wine it says so and ends.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "automation/client/NamedCalls.h"
#include "bench/support/RatioReporter.h"
#include "tests/check/SampleHeader.h"
#include "tests/wine/support/ProgramForBridge.h"
#include "tests/wine/support/WinePrefix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;

// Checks and calls the bridge's client makes in its measured runs.
constexpr int kChecks = 40;
constexpr int kCalls = 400;

tvxtest::ProgramForBridge* g_at = nullptr;
std::shared_ptr<quvadur::ClientSession> g_session;
ObjectRef g_client;

// The reads after a check, as the commands of tvxtest::SampleCheckCommands make them.
bool ReadAnswers(automation::AutomationObject& client, automation::AutomationObject& results) {
  Variant value;
  bool ok = quvadur::GetProperty(client, u"LastErrorMsg", value) == automation::kOk &&
            quvadur::GetProperty(client, u"SavedLocal", value) == automation::kOk &&
            quvadur::GetProperty(results, u"Totalcnt", value) == automation::kOk;
  for (int i = 0; i < 3 && ok; ++i) {
    ok = quvadur::CallMember(results, u"NextResult", {}) == automation::kOk;
    for (const char16_t* name : {u"ExamTypeCD", u"Level", u"Type", u"MedcNMA", u"MedcNMB", u"Message"})
      ok = ok && quvadur::GetProperty(results, name, value) == automation::kOk;
  }
  return ok;
}

void BM_SampleCheckNative(benchmark::State& state) {
  for (auto _ : state) {
    ObjectRef prescription, results;
    if (g_session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
        g_session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk) {
      state.SkipWithError("no objects");
      break;
    }
    tvxtest::FillSamplePrescription(*prescription);
    Variant code;
    if (quvadur::CallMember(*g_client, u"Check", {Variant(prescription), Variant(results)}, &code) !=
            automation::kOk ||
        code.I4() != 0 || !ReadAnswers(*g_client, *results)) {
      state.SkipWithError("the check failed");
      break;
    }
  }
}
BENCHMARK(BM_SampleCheckNative)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemberCallNative(benchmark::State& state) {
  for (auto _ : state) {
    Variant value;
    if (quvadur::GetProperty(*g_client, u"SavedLocal", value) != automation::kOk) {
      state.SkipWithError("the call failed");
      break;
    }
  }
}
BENCHMARK(BM_MemberCallNative)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The bridge's figures, from the Windows client's clocks: seconds per check and per call.
struct BridgeFigures {
  double check = 0;
  double call = 0;
};

bool MeasureBridge(tvxtest::WinePrefix& prefix, BridgeFigures& figures) {
  // The sample check's commands without the client's creation, and the objects dropped at the end.
  std::vector<std::string> sample = tvxtest::SampleCheckCommands("i2");
  std::vector<std::string> check(sample.begin() + 3, sample.end());
  check.insert(check.end(), {"release", "p", "release", "r"});
  QStringList command{QStringLiteral("wine"),    QLatin1String(tvxtest::kWineClient),
                      QStringLiteral("--quiet"), QStringLiteral("new"),
                      QStringLiteral("c"),       QStringLiteral("QuvaDur.Client")};
  auto add = [&](const std::vector<std::string>& words) {
    for (const std::string& word : words)
      command << QString::fromStdString(word);
  };
  // One check first (the helper's start and the first names), then the measured ones.
  add(check);
  command << QStringLiteral("clock") << QStringLiteral("repeat") << QString::number(kChecks);
  add(check);
  command << QStringLiteral("end") << QStringLiteral("clock") << QStringLiteral("repeat")
          << QString::number(kCalls) << QStringLiteral("get") << QStringLiteral("c.SavedLocal")
          << QStringLiteral("end") << QStringLiteral("clock");
  const tvxtest::WineRun ran = prefix.Run(command, g_at->program.BusAddress());
  if (ran.code != 0) {
    std::fprintf(stderr, "the bridge's client failed: %s\n", ran.err.c_str());
    return false;
  }
  std::istringstream lines(ran.out);
  std::vector<double> clocks;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("clock = ", 0) == 0)
      clocks.push_back(std::stod(line.substr(8)) / 1e6);
  }
  if (clocks.size() != 3)
    return false;
  figures.check = clocks[1] / kChecks;
  figures.call = clocks[2] / kCalls;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::string missing = tvxtest::WinePrefix::Missing();
  if (!missing.empty()) {
    std::printf("bridge benchmark: not run: %s\n", missing.c_str());
    return 0;
  }
  tvxtest::ProgramForBridge at;
  // Its log as a clinic's program has it: off.
  at.program.SetIni("tarvenix.ini", "Log", "Log", "0");
  at.program.SetIni("tarvenix.ini", "Log", "Debug", "0");
  if (!at.program.Start()) {
    std::fprintf(stderr, "tarvenix did not start: %s\n", at.program.Failure().c_str());
    return 1;
  }
  g_at = &at;
  tvxtest::WinePrefix prefix;
  std::string failure;
  if (const char* given = std::getenv("TVX_WINE_PREFIX"))
    failure = prefix.Use(given) ? "" : "the prefix TVX_WINE_PREFIX names cannot be registered";
  else if (!prefix.Make(failure))
    failure = "no prefix: " + failure;
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  BridgeFigures bridge;
  const bool measured = MeasureBridge(prefix, bridge);

  g_session = at.program.Connect();
  if (g_session->CreateObject(u"QuvaDur.Client", g_client) != automation::kOk) {
    std::fprintf(stderr, "no client object\n");
    return 1;
  }
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double nativeCheck = reporter.RealTime("BM_SampleCheckNative");
  const double nativeCall = reporter.RealTime("BM_MemberCallNative");
  if (measured && nativeCheck > 0 && nativeCall > 0) {
    std::printf("sample check: bridge %.2f ms, native %.2f ms: bridge / native %.2f (goal: within 2)\n",
                bridge.check * 1e3, nativeCheck * 1e3, bridge.check / nativeCheck);
    std::printf("one member call: bridge %.0f us, native %.0f us: bridge / native %.2f\n", bridge.call * 1e6,
                nativeCall * 1e6, bridge.call / nativeCall);
  }
  g_client.reset();
  g_session.reset();
  prefix.End();
  return measured ? 0 : 1;
}
