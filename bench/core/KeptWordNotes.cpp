// What the notes of a prescription's life (core/store/WithdrawnChecks.h) cost the store's writers, in one
// run, against the same store writes done the plain way (one transaction of the same statements, without
// looking for notes), each iteration doing both ways one after the other. What each way's set-up does
// (writing the notes, laying the store) is done before its timing starts, the same for both ways; what
// is timed is the write alone, and for the way with the notes everything the notes add to it: finding
// them, applying them, recording them and removing their file.
//
// - a check kept in unsent mode (it replaces the word kept for its prescription): with no pending note
//   within 1.1x of its plain way;
// - the same check kept in a store that keeps 3,000 words: within 1.1x of its plain way; and the plain
//   way in that store against the same in a store that keeps only the check's own word (the store key,
//   taken above the highest given so far, is looked up in every table);
// - the first check kept after 100 notes (which applies and drops them) within 1.3x, after 10,000 notes
//   under 2x;
// - 1,000 noted cancellations of kept checks applied by the next writer under 0.2 s, against the same
//   cancellations written the plain way in one transaction;
// - the store's step of an online check (nothing kept for its prescription: a read, no write) and the
//   deletes of a resend of a hundred kept checks, with no pending note, within 1.1x.
//
// The store lies in a temporary program folder on the disk that holds the temporary folder, so its
// commits cost what they cost there. Prints the medians and their ratios.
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
#include "tests/support/fixtures/SampleCancel.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

constexpr int kThousand = 1000;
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

core::CancelFields Cancel(int n) {
  return tvxtest::SampleCancel(kJumin, Grant(n), "01");
}

// The plain way of keeping a check: the same statements in one transaction, no notes looked for; in the
// store of the settings, or in the one at `path`.
bool KeepPlain(KeptCheck& check, int n, const std::string& path = {}) {
  core::CDurDb db;
  if (!(path.empty() ? db.Open() : db.Open(path)))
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

const std::string& NotesPath() {
  static const std::string path = core::WithdrawnChecksPath(core::g_cfgDur->m_strLocalDbPathUtf8);
  return path;
}

// The store as a new one: no word kept, no notes.
void EmptyStore() {
  std::filesystem::remove(NotesPath());
  core::CDurDb db;
  db.Open();
  for (const char* table : {"DUR_PRSC", "DUR_MEDI", "DUR_RESULT", core::kCancelTable}) {
    if (db.tableExists(table))
      db.execDML(std::string("DELETE FROM ") + table);
  }
}

// Keeps the checks of prescriptions [from, from + count) the plain way, in one transaction.
void KeepChecks(int from, int count, const std::string& path = {}) {
  core::CDurDb db;
  if (!(path.empty() ? db.Open() : db.Open(path)))
    return;
  core::DbTransaction transaction(db);
  for (int n = from; n < from + count; ++n) {
    KeptCheck check(n);
    core::InsertUnsentCheck(db, check.header, check.pointers, check.results, kFailure);
  }
  transaction.Commit();
}

// `count` notes, written as WriteNote writes them into a new notes file: Reached notes of prescriptions
// the store never kept (the checks the service took while the store was held), or CancelKept notes of
// prescriptions [from, from + count).
void WriteNotes(int count, bool cancels = false, int from = 0) {
  const std::string path = core::g_cfgDur->m_strLocalDbPathUtf8;
  std::filesystem::remove(NotesPath());
  core::WriteNote(path, core::Note::Reached(Stored(90000)), 1000);
  sqlite3* db = nullptr;
  sqlite3_open(NotesPath().c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO DUR_PRSC_WITHDRAWN (PAT_JUMIN_NO, PRSC_GRANT_NO, CRE_YMD_HMS, NOTE_KIND, "
                     "PRSC_MAKE, PRSC_DD, PRSC_ADM_SYM, RS_CD, RS_TXT, CPMD_ADM_SYM, NOTED_AT) VALUES (?, ?, "
                     "datetime('now','localtime'), ?, ?, ?, ?, ?, ?, ?, "
                     "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))",
                     -1, &insert, nullptr);
  const std::string jumin = Stored(0).juminNo;
  for (int i = cancels ? 0 : 1; i < count; ++i) {
    const core::CancelFields cancel = Cancel(from + i);
    const std::string grant = cancels ? cancel.mprscGrantNo : Grant(90000 + i);
    const char* fields[] = {
        jumin.c_str(),           grant.c_str(),        cancels ? "C" : "R",     cancel.prscMake.c_str(),
        cancel.prscDate.c_str(), cancel.yKiHo.c_str(), cancel.reasonCd.c_str(), cancel.reasonText.c_str(),
        cancel.MakerCode.c_str()};
    for (int f = 0; f < 9; ++f) {
      if (f < 3 || cancels)
        sqlite3_bind_text(insert, f + 1, fields[f], -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(insert, f + 1);
    }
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
// the machine and its disk; each way's set-up runs, untimed, right before it. The counters are the
// medians of each way's times (ms).
void SideBySide(benchmark::State& state, const std::function<void()>& setUp,
                const std::function<bool()>& plain, const std::function<bool()>& withNotes,
                const char* plainName = "plain_ms", const char* notesName = "notes_ms") {
  std::vector<double> plainMs, notesMs;
  for (auto _ : state) {
    for (int way = 0; way < 2; ++way) {
      state.PauseTiming();
      if (setUp)
        setUp();
      state.ResumeTiming();
      const Clock::time_point start = Clock::now();
      const bool done = way == 0 ? plain() : withNotes();
      const double ms = Ms(start);
      if (!done) {
        state.SkipWithError(way == 0 ? "the plain way failed" : "the way with the notes failed");
        return;
      }
      (way == 0 ? plainMs : notesMs).push_back(ms);
    }
  }
  state.counters[plainName] = tvxbench::Median(plainMs);
  state.counters[notesName] = tvxbench::Median(notesMs);
}

// A check kept, no pending note, in a store that keeps `state.range(0)` words besides.
void BM_Keep(benchmark::State& state) {
  EmptyStore();
  KeepChecks(10000, static_cast<int>(state.range(0)));
  KeptCheck check(1);
  SideBySide(
      state, nullptr, [&] { return KeepPlain(check, 1); }, [&] { return Keep(check, 1); });
  EmptyStore();
}
BENCHMARK(BM_Keep)->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(200);

// The store key of a kept check, the highest given so far plus one, looked up in a store that keeps
// 3,000 words against one that keeps only the check's own: the same plain write in both, one after the
// other.
void BM_KeyLookup(benchmark::State& state) {
  EmptyStore();
  KeepChecks(10000, 3000);
  const std::string small = core::g_cfgDur->m_strLocalDbPathUtf8 + ".small";
  {
    core::CDurDb db;
    db.Open(small);
    for (const core::CDurTableDef* def : {&core::g_tblDurPrsc, &core::g_tblDurMedi, &core::g_tblDurResult})
      core::CreateTableIfMissing(db, *def);
  }
  KeptCheck check(1);
  SideBySide(
      state, nullptr, [&] { return KeepPlain(check, 1, small); }, [&] { return KeepPlain(check, 1); },
      "one_ms", "many_ms");
  EmptyStore();
  std::filesystem::remove(small);
}
BENCHMARK(BM_KeyLookup)->Unit(benchmark::kMillisecond)->Iterations(200);

// The first check kept after `state.range(0)` notes applies and drops them. Both ways find the same
// notes file written before they start; the plain way leaves it alone (the next set-up writes it anew).
void BM_KeepAfterNotes(benchmark::State& state) {
  EmptyStore();
  const int count = static_cast<int>(state.range(0));
  KeptCheck check(1);
  SideBySide(
      state, [count] { WriteNotes(count); }, [&] { return KeepPlain(check, 1); },
      [&] { return Keep(check, 1) && !std::filesystem::exists(NotesPath()); });
  EmptyStore();
}
BENCHMARK(BM_KeepAfterNotes)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_KeepAfterNotes)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// 1,000 checks kept, then cancelled in unsent mode while the store was held: the next writer applies
// the 1,000 noted cancellations. The plain way writes the same cancellations in one transaction (each
// replaces its prescription's kept check).
void BM_ThousandCancels(benchmark::State& state) {
  SideBySide(
      state,
      [] {
        EmptyStore();
        KeepChecks(20000, kThousand);
        WriteNotes(kThousand, true, 20000);
      },
      [] {
        const auto key = core::CResidentScramble::Load();
        core::CDurDb db;
        if (!db.Open())
          return false;
        core::DbTransaction transaction(db);
        for (int n = 20000; n < 20000 + kThousand; ++n) {
          core::DeleteKeptWords(db, Stored(n));
          core::InsertKeptCancel(db, Cancel(n), *key);
        }
        transaction.Commit();
        return core::CountKeptWords(db) == kThousand;
      },
      [] {
        if (!core::PrescriptionLife::ApplyPendingNotes())
          return false;
        core::CDurDb db;
        return db.Open() && core::CountKeptWords(db) == kThousand &&
               core::KeptWordOf(db, Stored(20000)) == core::OwedWord::CancelOwed;
      });
  EmptyStore();
}
BENCHMARK(BM_ThousandCancels)->Unit(benchmark::kMillisecond)->Iterations(5);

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
  PrintRatio(reporter, "A check kept, no pending note", "BM_Keep/0", 1.1, "within");
  PrintRatio(reporter, "A check kept with 3,000 words kept, no pending note", "BM_Keep/3000", 1.1, "within");
  const double keptOne = reporter.Counter("BM_KeyLookup", "one_ms");
  const double keptMany = reporter.Counter("BM_KeyLookup", "many_ms");
  if (keptOne > 0 && keptMany > 0)
    std::printf(
        "A check kept in a store of 3,000 kept words: %.2f ms, in one that keeps only its own %.2f ms, "
        "ratio %.2f (the key lookup)\n",
        keptMany, keptOne, keptMany / keptOne);
  PrintRatio(reporter, "A check kept after 100 notes", "BM_KeepAfterNotes/100", 1.3, "within");
  PrintRatio(reporter, "A check kept after 10,000 notes", "BM_KeepAfterNotes/10000", 2.0, "under");
  const double cancelsPlain = reporter.Counter("BM_ThousandCancels", "plain_ms");
  const double cancelsNotes = reporter.Counter("BM_ThousandCancels", "notes_ms");
  if (cancelsPlain > 0 && cancelsNotes > 0)
    std::printf(
        "1,000 noted cancellations applied: %.1f ms (goal: under 200 ms), the plain way in one transaction "
        "%.1f ms, ratio %.2f\n",
        cancelsNotes, cancelsPlain, cancelsNotes / cancelsPlain);
  PrintRatio(reporter, "An online check's store step, no pending note", "BM_Reached", 1.1, "within");
  PrintRatio(reporter, "The deletes of a resend of 100, no pending note", "BM_SendHundred", 1.1, "within");
  return 0;
}
