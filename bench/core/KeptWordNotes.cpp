// What the notes of a prescription's life (core/store/WithdrawnChecks.h) cost the store's writers, in one
// run, against the same writes done the plain way (one transaction of the same statements, without
// looking for notes), each iteration doing both ways one after the other: a check kept in unsent mode
// (it replaces the word kept for its prescription), the store's step of an online check (nothing is
// kept for its prescription: a read, no write), and the deletes of a resend of a hundred kept checks.
// With no pending note each should stay within 1.1x of its plain way; the first check kept after 10,000
// notes (which applies and drops them) under 2x. The store lies in a temporary program folder on the
// disk that holds the temporary folder, so its commits cost what they cost there. Prints the medians and
// their ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/Median.h"
#include "bench/support/RatioReporter.h"
#include "core/records/DurTables.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/OwedWords.h"
#include "core/store/PrescriptionLife.h"
#include "core/store/TableStatements.h"
#include "core/store/UnsentStore.h"
#include "core/store/WithdrawnChecks.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

constexpr int kNotes = 10000;
constexpr int kHundred = 100;
const std::string kJumin = "8001011234567";

std::string Grant(int n) {
  return plat::FormatC("20261212%05d", n);
}

// A check as the check path keeps it: the header, two medicines and one finding.
struct KeptCheck {
  explicit KeptCheck(int n) {
    header.PRSC_CPMD_CL_TP_CD = "M";
    header.patient.PAT_JUMIN_NO = kJumin;
    header.prescription.PRSC_DD = "20261212";
    header.prescription.PRSC_ADM_SYM = "11111111";
    header.prescription.PRSC_GRANT_NO = Grant(n);
    for (const char* code : {"641900010", "642100020"}) {
      auto unit = std::make_unique<core::CMediUnit>();
      unit->MDS_TP_SNO = std::to_string(medicines.size() + 1);
      unit->dosage.MDS_CD = code;
      pointers.push_back(unit.get());
      medicines.push_back(std::move(unit));
    }
    results.emplace_back(core::g_tblDurResult);
    results.back()[core::result::EXM_KND_CD] = "01";
    results.back()[core::result::EXM_RST_GRD] = "B";
  }
  core::C점검일반 header;
  std::vector<std::unique_ptr<core::CMediUnit>> medicines;
  std::vector<core::CMediUnit*> pointers;
  std::vector<core::CDurRow> results;
};

const core::UnsentFailure kFailure{"12001", "20261212090000"};

core::StoredPrescription Stored(int n) {
  return {core::CResidentScramble::Load()->Apply(kJumin), Grant(n)};
}

// The plain way of keeping a check: the same statements in one transaction, no notes looked for.
bool KeepPlain(KeptCheck& check, int n) {
  core::CDurDb db;
  if (!db.Open())
    return false;
  try {
    core::DbTransaction transaction(db);
    core::DeleteKeptWords(db, Stored(n));
    if (!core::InsertUnsentCheck(db, check.header, check.pointers, check.results, kFailure))
      return false;
    transaction.Commit();
    return true;
  } catch (const core::CppSQLite3Exception&) {
    return false;
  }
}

bool Keep(KeptCheck& check, int n) {
  return core::PrescriptionLife(kJumin, Grant(n))
             .Kept(check.header, check.pointers, check.results, kFailure) ==
         core::PrescriptionLife::Taken::Applied;
}

// `count` notes that withdraw words of prescriptions the store never kept (the notes of checks and
// cancellations the service took while the store was held), written as WriteNote writes them.
void WriteNotes(int count) {
  const std::string path = core::g_cfgDur->m_strLocalDbPathUtf8;
  core::WriteNote(path, core::Note::Reached(Stored(900000)), 1000);
  sqlite3* db = nullptr;
  sqlite3_open(core::WithdrawnChecksPath(path).c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO, CRE_YMD_HMS, NOTE_KIND) VALUES "
      "(?, ?, datetime('now','localtime'), 'R')",
      -1, &insert, nullptr);
  const std::string jumin = Stored(0).juminNo;
  for (int i = 1; i < count; ++i) {
    const std::string grant = Grant(900000 + i);
    sqlite3_bind_text(insert, 1, jumin.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, grant.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Each iteration does the work both ways, one right after the other, so that both meet the same load of
// the machine and its disk; the counters are the medians of each way's times (ms).
void SideBySide(benchmark::State& state, const std::function<void()>& setUp,
                const std::function<bool()>& plain, const std::function<bool()>& withNotes) {
  std::vector<double> plainMs, notesMs;
  for (auto _ : state) {
    for (int way = 0; way < 2; ++way) {
      state.PauseTiming();
      if (setUp)
        setUp();
      state.ResumeTiming();
      const Clock::time_point start = Clock::now();
      if (!(way == 0 ? plain() : withNotes())) {
        state.SkipWithError(way == 0 ? "the plain way failed" : "the way with the notes failed");
        return;
      }
      (way == 0 ? plainMs : notesMs).push_back(Ms(start));
    }
  }
  state.counters["plain_ms"] = tvxbench::Median(plainMs);
  state.counters["notes_ms"] = tvxbench::Median(notesMs);
}

const std::string& NotesPath() {
  static const std::string path = core::WithdrawnChecksPath(core::g_cfgDur->m_strLocalDbPathUtf8);
  return path;
}

void BM_Keep(benchmark::State& state) {
  KeptCheck check(1);
  SideBySide(
      state, nullptr, [&] { return KeepPlain(check, 1); }, [&] { return Keep(check, 1); });
}
BENCHMARK(BM_Keep)->Unit(benchmark::kMillisecond)->Iterations(100);

// The first check kept after 10,000 notes applies and drops them; the plain way's check comes after the
// same notes were written (and goes without them), so that both meet the disk as the notes left it.
void BM_KeepAfterTenThousandNotes(benchmark::State& state) {
  KeptCheck check(1);
  SideBySide(
      state, [] { WriteNotes(kNotes); },
      [&] {
        const bool kept = KeepPlain(check, 1);
        std::filesystem::remove(NotesPath());
        return kept;
      },
      [&] { return Keep(check, 1) && !std::filesystem::exists(NotesPath()); });
}
BENCHMARK(BM_KeepAfterTenThousandNotes)->Unit(benchmark::kMillisecond)->Iterations(20);

// The store's step of an online check of a prescription nothing is kept for.
void BM_Reached(benchmark::State& state) {
  SideBySide(
      state, nullptr,
      [] {
        core::CDurDb db;
        return db.Open() && core::KeptWordOf(db, Stored(2)) == core::OwedWord::Settled;
      },
      [] {
        std::optional<core::OwedWord> before;
        return core::PrescriptionLife(kJumin, Grant(2)).Reached(before) ==
               core::PrescriptionLife::Taken::Applied;
      });
}
BENCHMARK(BM_Reached)->Unit(benchmark::kMillisecond)->Iterations(2000);

// The deletes of a resend of a hundred kept checks, each once the service has taken it.
void BM_SendHundred(benchmark::State& state) {
  std::vector<std::string> keys;
  SideBySide(
      state,
      [&] {
        keys.clear();
        for (int n = 0; n < kHundred; ++n) {
          KeptCheck check(1000 + n);
          KeepPlain(check, 1000 + n);
          keys.push_back(check.header.PRSC_KEY);
        }
      },
      [&] {
        for (const std::string& key : keys) {
          core::CDurDb db;
          if (!db.Open())
            return false;
          core::DbTransaction transaction(db);
          core::DeleteKeptWord(db, key);
          transaction.Commit();
        }
        return true;
      },
      [&] {
        for (const std::string& key : keys) {
          if (core::PrescriptionLife::Sent(key) != core::PrescriptionLife::Taken::Applied)
            return false;
        }
        return true;
      });
}
BENCHMARK(BM_SendHundred)->Unit(benchmark::kMillisecond)->Iterations(5);

void PrintRatio(const tvxbench::RatioReporter& reporter, const char* what, const char* name, double goal,
                const char* bound) {
  const double plain = reporter.Counter(name, "plain_ms");
  const double notes = reporter.Counter(name, "notes_ms");
  if (plain > 0 && notes > 0)
    std::printf("%s: %.2f ms, the plain way %.2f ms, ratio %.2f (goal: %s %.1f)\n", what, notes, plain,
                notes / plain, bound, goal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // On the disk that holds the temporary folder, not in memory: the commits cost what they cost there.
  tvxtest::TempHome home;
  home.write("tarvenix.ini", "[Option]\nStandard_Result_Window=0\n");
  core::g_cfgDur.Initialize();
  {
    core::CDurDb db;
    db.Open();
    for (const core::CDurTableDef* def : {&core::g_tblDurPrsc, &core::g_tblDurMedi, &core::g_tblDurResult})
      core::CreateTableIfMissing(db, *def);
  }
  if (!core::CResidentScramble::LoadOrCreate()) {
    std::fprintf(stderr, "no resident number key\n");
    return 1;
  }
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "A check kept, no pending note", "BM_Keep", 1.1, "within");
  PrintRatio(reporter, "A check kept after 10,000 notes", "BM_KeepAfterTenThousandNotes", 2.0, "under");
  PrintRatio(reporter, "An online check's store step, no pending note", "BM_Reached", 1.1, "within");
  PrintRatio(reporter, "The deletes of a resend of 100, no pending note", "BM_SendHundred", 1.1, "within");
  return 0;
}
