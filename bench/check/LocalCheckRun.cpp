// The local check engine (every exam kind) on a 30-drug prescription against a generated reference
// database of about 100,000 rule rows, in three columns: no drug, a quarter of the drugs and every drug
// carrying a notice of the kinds that can be silenced for the day ("I", "J"; such a notice makes the
// engine look at the day's silenced drugs in the main database).
//
// Baseline, measured in the same run: the same rules prepared once per check and run per drug, what any
// reader of these rules has to do for one check: open the reference database, look up each kind's rule
// text once, prepare it once with its values as parameters, then for every statement the engine runs
// bind the values, step through every row and read every column. The engine does more (findings, date
// arithmetic, the silenced notices, its budget and authorizer); the goal is to stay within 1.2x in each
// column. A second line keeps the older baseline, every filled statement prepared anew, which measures
// SQL parsing more than the engine. Each iteration times a baseline and the engine back to back, so the
// ratios hold on a busy machine; with --benchmark_repetitions the median over the repetitions is used.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Median.h"
#include "bench/support/RatioReporter.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "check/engine/RuleTemplate.h"
#include "core/reasons/ReasonStores.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "platform/time/Clock.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"

namespace {

constexpr int kDrugs = 30;
constexpr int kIngredients = 4000;
constexpr int kDrugCodes = 10000;
const char* const kCheckDate = "20200601";

// The columns: how many of the prescription's drugs carry a notice that can be silenced.
struct Column {
  const char* label;
  int noticed;
};
constexpr Column kColumns[] = {
    {"no notices", 0}, {"a quarter with I/J notices", kDrugs / 4}, {"all with I/J notices", kDrugs}};

std::string Ingredient(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d%cTB", 100000 + i, i % 7 == 0 ? 'B' : 'A');
  return text;
}

std::string DrugCode(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "D%08d", i);
  return text;
}

// The drug of code i has ingredient i % kIngredients.
std::string IngredientOfDrug(int i) {
  return Ingredient(i % kIngredients);
}

struct Environment {
  tvxtest::TempHome home;
  check::C점검요청 request;
  std::vector<int> drugs;
  int rows = 0;
  int noticed = -1;

  Environment() {
    core::g_cfgDur.Initialize();
    tvxtest::ReferenceDbFixture ref(core::g_cfgDur->m_strRefDbPathUtf8);
    std::mt19937 random(20200601);
    auto pick = [&](int n) {
      return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // The prescription's drugs: codes 0, 37, 74, ...; their ingredients get extra rules below so that
    // every kind has hits.
    for (int i = 0; i < kDrugs; ++i)
      drugs.push_back(i * 37);

    ref.Begin();
    auto insert = [&](const std::string& table,
                      const std::vector<std::pair<std::string, std::string>>& values) {
      ref.Insert(table, values);
      ++rows;
    };
    for (int i = 0; i < 30000; ++i) {
      const bool ours = i < 60;  // pairs among the prescription's drugs
      const int a = ours ? drugs[static_cast<size_t>(pick(kDrugs))] % kIngredients : pick(kIngredients);
      const int b = ours ? drugs[static_cast<size_t>(pick(kDrugs))] % kIngredients : pick(kIngredients);
      insert("TB_PAIR", {{"CMPT_A", Ingredient(a)},
                         {"CMPT_B", Ingredient(b)},
                         {"NUM", std::to_string(i)},
                         {"NTC", "병용 주의 \"안내\""},
                         {"AGE", "65"},
                         {"AGE_UNIT", "3"},
                         {"SEX", "A"},
                         {"CND", std::to_string(1 + i % 3)},
                         {"GRD", "C"},
                         {"MSG", "병용금기 약물"},
                         {"ONEDAY", i % 5 == 0 ? "1" : "0"},
                         {"FLAG", i % 2 ? "Y" : tvxtest::ReferenceDbFixture::kNull}});
    }
    for (int i = 0; i < 12000; ++i)
      insert("TB_AGE", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                        {"MDS_CD", DrugCode(pick(kDrugCodes))},
                        {"AGE", std::to_string(1 + i % 70)},
                        {"AGE_UNIT", std::to_string(1 + i % 6)},
                        {"OP", i % 2 ? "<" : ">="},
                        {"GRD", "B"},
                        {"NTC", "연령 주의"},
                        {"BRACKET", i % 3 ? "" : "소아"},
                        {"UNIT_WORD", "세"}});
    // Every drug of the prescription has a notice, the first rows of the table (row i + 1 for drug i;
    // its kind is the column's, see SetNoticed), and other drugs have notices of every kind.
    for (const int drug : drugs)
      insert("TB_NOTICE", {{"MDS_CD", DrugCode(drug)},
                           {"KIND", "A"},
                           {"NTC", "안전성 서한"},
                           {"MSG", "의약품 안내"},
                           {"GRD", "A"}});
    for (int i = 0; i < 10000; ++i)
      insert("TB_NOTICE", {{"MDS_CD", DrugCode(pick(kDrugCodes))},
                           {"KIND", i % 4 ? "A" : "I"},
                           {"NTC", "안내문"},
                           {"MSG", "의약품 안내"},
                           {"GRD", "A"},
                           {"CND", i % 5 ? "" : "01"},
                           {"AGE", "12"},
                           {"AGE_UNIT", "3"},
                           {"OP", ">="}});
    for (int i = 0; i < 6000; ++i)
      insert("TB_STRENGTH", {{"MDS_CD", DrugCode(pick(kDrugCodes))},
                             {"INFO", "info"},
                             {"MULTIPLE", std::to_string(1 + i % 3)}});
    for (int i = 0; i < 6000; ++i)
      insert("TB_PREG", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                         {"GRD", "X"},
                         {"NTC", "임부 주의"},
                         {"MSG", "임부금기"}});
    for (int i = 0; i < 8000; ++i)
      insert("TB_EFFI", {{"CMPT_CD", Ingredient(i % kIngredients)},
                         {"CLASS_CD", std::to_string(1000 + i % 40) + std::to_string(2000 + i % 97)},
                         {"GRD", i % 2 ? "A" : "B"},
                         {"NTC", "효능군 안내"}});
    for (int i = 0; i < 10000; ++i)
      insert("TB_DDOSE", {{"GNL_NM_CD", Ingredient(pick(kIngredients))},
                          {"MDS_CD", DrugCode(pick(kDrugCodes))},
                          {"SME_CMPN_GRP_TP_CD", "G" + std::to_string(i % 50)},
                          {"CHC_CRTR_CMPN_QTY", "1.5"},
                          {"DY1_MAX_INJC_CRTR_QTY", "6"},
                          {"DY1_MAX_INJC_TXT", "6mg"},
                          {"DTL_TXT", "상세"},
                          {"PRCL_AGE", i % 4 ? "0" : "12"},
                          {"PRCL_AGE_UNIT_CD", "3"},
                          {"OFFR_MSG", "msg"},
                          {"CND_CD", ">="}});
    for (int i = 0; i < 8000; ++i)
      insert("TB_PERIOD", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                           {"MDS_CD", DrugCode(pick(kDrugCodes))},
                           {"MAX_INJC_TRM_DDCNT", "5"},
                           {"DTL_TXT", "기간"},
                           {"PRCL_AGE", "0"},
                           {"PRCL_AGE_UNIT_CD", ""},
                           {"OFFR_MSG", ""},
                           {"CND_CD", ""}});
    for (int i = 0; i < 5000; ++i)
      insert("TB_SPLIT", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                          {"FRACTION", i % 2 ? "0.5" : "0.25"},
                          {"NTC", "분할 주의"}});
    for (int i = 0; i < 4970; ++i)
      insert("TB_AGETH", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                          {"AGE", std::to_string(i % 90)},
                          {"MSG", "연령 기준"},
                          {"NTC", "안내"},
                          {"GRD", "B"}});
    ref.Commit();
    ref.Exec("ANALYZE");

    // The day's silenced drugs in the main database: others than the prescription's.
    for (int i = 0; i < 20; ++i)
      core::InsertExpMds(DrugCode(kDrugCodes + i), core::g_cfgDur->m_strLocalDbPathUtf8, plat::SystemClock());

    request.header.PRSC_CPMD_CL_TP_CD = "M";
    request.header.patient.PAT_JUMIN_NO = "8005122234567";  // a woman born 1980-05-12
    request.header.patient.PAT_PW_YN = "Y";
    request.header.prescription.PRSC_DD = kCheckDate;
    request.header.prescription.PRSC_CPMD_CL_CD = "01";
    for (int i = 0; i < kDrugs; ++i) {
      auto unit = std::make_unique<core::CMediUnit>();
      unit->MDS_TP_SNO = std::to_string(i + 1);
      unit->dosage.MDS_CD = DrugCode(drugs[static_cast<size_t>(i)]);
      unit->dosage.MDS_NM = "drug " + std::to_string(i);
      unit->dosage.CMPT_CD = IngredientOfDrug(drugs[static_cast<size_t>(i)]);
      unit->dosage.FQ1_MDQTY = i % 3 ? "1.0000" : "0.5000";
      unit->dosage.DD1_MDC_FQ = "3.000";
      unit->dosage.TOT_MDC_DD = std::to_string(3 + i % 5);
      request.medicines.AddTail(std::move(unit));
    }
  }

  // The first `count` drugs' notices become of kind "I" or "J", the others of kind "A".
  void SetNoticed(int count) {
    if (count == noticed)
      return;
    sqlite3* db = nullptr;
    sqlite3_open(core::g_cfgDur->m_strRefDbPathUtf8.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kDrugs; ++i) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "UPDATE TB_NOTICE SET KIND = ? WHERE SEQ = ?", -1, &stmt, nullptr);
      sqlite3_bind_text(stmt, 1, i < count ? (i % 2 ? "J" : "I") : "A", -1, SQLITE_STATIC);
      sqlite3_bind_int(stmt, 2, i + 1);
      sqlite3_step(stmt);
      sqlite3_finalize(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    noticed = count;
  }
};

Environment& Env() {
  static Environment env;
  return env;
}

struct Filled {
  std::string kind;
  std::vector<std::string> args;
};

// Every rule statement the engine runs for the request, in its order: per drug the pair statements
// with every later drug, then "01", "02", "05", "03", "04", "24" (fractional doses only), "25" and
// "06" (the patient is pregnant); after the walk "20" for every drug.
std::vector<Filled> EngineStatements(const check::C점검요청& request) {
  std::vector<Filled> out;
  const std::string date = check::CheckDateOf(request);
  std::vector<const core::MediDosage*> drugs;
  for (auto pos = request.medicines.GetHeadPosition(); pos;)
    drugs.push_back(&request.medicines.GetNext(pos)->dosage);
  for (size_t i = 0; i < drugs.size(); ++i) {
    const core::MediDosage& a = *drugs[i];
    for (size_t j = i + 1; j < drugs.size(); ++j) {
      const core::MediDosage& b = *drugs[j];
      out.push_back({"00",
                     {a.CMPT_CD, b.CMPT_CD, date, a.MDS_CD, a.CMPT_CD, b.CMPT_CD, date, b.MDS_CD, a.CMPT_CD,
                      b.CMPT_CD, date}});
    }
    out.push_back({"01", {a.CMPT_CD, date, a.MDS_CD, date}});
    out.push_back({"02", {a.MDS_CD, date, date}});
    out.push_back({"05", {a.MDS_CD, date}});
    out.push_back({"03", {a.CMPT_CD, date, a.MDS_CD, date}});
    out.push_back({"04", {a.CMPT_CD, date, a.MDS_CD, date}});
    if (a.FQ1_MDQTY != "1.0000")
      out.push_back({"24", {a.CMPT_CD, a.MDS_CD, date, a.CMPT_CD, date}});
    out.push_back({"25", {a.CMPT_CD, date}});
    out.push_back({"06", {a.CMPT_CD, date, date}});
  }
  for (const core::MediDosage* a : drugs)
    out.push_back({"20", {a->CMPT_CD, date}});
  return out;
}

std::string RuleText(sqlite3* db, const std::string& kind) {
  std::string text;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = ?", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(stmt) == SQLITE_ROW)
    text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return text;
}

// The filled texts, as a varargs formatter makes them (extra arguments are not read).
std::vector<std::string> FilledTexts(const std::vector<Filled>& statements) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(core::g_cfgDur->m_strRefDbPathUtf8.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::map<std::string, std::string> rules;
  std::vector<std::string> out;
  for (const Filled& s : statements) {
    if (!rules.count(s.kind))
      rules[s.kind] = RuleText(db, s.kind);
    std::vector<const char*> a(11, "");
    for (size_t i = 0; i < s.args.size() && i < a.size(); ++i)
      a[i] = s.args[i].c_str();
    char* text = sqlite3_mprintf(rules[s.kind].c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                 a[9], a[10]);
    out.emplace_back(text);
    sqlite3_free(text);
  }
  sqlite3_close(db);
  return out;
}

// One check by the engine; the number of its findings.
size_t RunEngine(Environment& env, benchmark::State& state) {
  env.request.results.list.RemoveAll();
  check::LocalCheckContext context;
  if (check::LocalCheck::Run(context, env.request) != 0)
    state.SkipWithError("the engine could not read the reference database");
  return static_cast<size_t>(env.request.results.list.GetCount());
}

// Steps a bound statement through every row, reading every column; the number of rows.
size_t StepAndRead(sqlite3_stmt* stmt) {
  size_t rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    ++rows;
  }
  return rows;
}

// The rules prepared once: open, look up and prepare each kind's rule once, then bind, step and read
// every column per statement. The number of rows read.
size_t RunRulesPreparedOnce(const std::vector<Filled>& statements, benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(core::g_cfgDur->m_strRefDbPathUtf8.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::map<std::string, sqlite3_stmt*> prepared;
  size_t rows = 0;
  for (const Filled& s : statements) {
    sqlite3_stmt*& stmt = prepared[s.kind];
    if (stmt == nullptr) {
      const check::CompiledRule rule = check::CompileRuleTemplate(RuleText(db, s.kind));
      if (sqlite3_prepare_v3(db, rule.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
          SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
    }
    const int parameters = sqlite3_bind_parameter_count(stmt);
    for (int i = 0; i < parameters && i < static_cast<int>(s.args.size()); ++i)
      sqlite3_bind_text(stmt, i + 1, s.args[static_cast<size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
    rows += StepAndRead(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  for (auto& [kind, stmt] : prepared)
    sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// The older baseline: every filled statement prepared anew. The number of rows read.
size_t RunFilledStatements(const std::vector<std::string>& texts, benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(core::g_cfgDur->m_strRefDbPathUtf8.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  size_t rows = 0;
  for (const std::string& text : texts) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    rows += StepAndRead(stmt);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// Each iteration times the baseline and the engine back to back (in turn first), so that a machine
// busy with other work weighs on both alike; the ratio is the median of the iterations' ratios.
template <class Baseline>
void Compare(benchmark::State& state, const Baseline& baseline) {
  Environment& env = Env();
  using Clock = std::chrono::steady_clock;
  std::vector<double> baselineUs, engineUs, ratios;
  size_t findings = 0;
  bool engineFirst = false;
  for (auto _ : state) {
    double b = 0, e = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if ((turn == 0) == engineFirst)
        findings = RunEngine(env, state);
      else
        baseline();
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      ((turn == 0) == engineFirst ? e : b) = us;
    }
    engineFirst = !engineFirst;
    baselineUs.push_back(b);
    engineUs.push_back(e);
    ratios.push_back(e / b);
  }
  state.counters["baseline_us"] = tvxbench::Median(baselineUs);
  state.counters["engine_us"] = tvxbench::Median(engineUs);
  state.counters["ratio"] = tvxbench::Median(ratios);
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_EngineAgainstRulesPreparedOnce(benchmark::State& state) {
  Environment& env = Env();
  env.SetNoticed(kColumns[state.range(0)].noticed);
  const std::vector<Filled> statements = EngineStatements(env.request);
  Compare(state, [&] { benchmark::DoNotOptimize(RunRulesPreparedOnce(statements, state)); });
}

void BM_EngineAgainstFilledStatements(benchmark::State& state) {
  Environment& env = Env();
  env.SetNoticed(kColumns[state.range(0)].noticed);
  const std::vector<std::string> texts = FilledTexts(EngineStatements(env.request));
  Compare(state, [&] { benchmark::DoNotOptimize(RunFilledStatements(texts, state)); });
}

BENCHMARK(BM_EngineAgainstRulesPreparedOnce)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAgainstFilledStatements)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The ratios of the engine to its baselines, as printed after the runs.
void PrintRatios(const tvxbench::RatioReporter& reporter) {
  std::printf("\n");
  for (int i = 0; i < 3; ++i) {
    // Judged as printed, to two decimals.
    const double ratio =
        std::round(reporter.Counter("BM_EngineAgainstRulesPreparedOnce/" + std::to_string(i), "ratio") *
                   100) /
        100;
    if (ratio <= 0)
      continue;
    std::printf("Engine / rules prepared once (%s): %.2fx (goal: within 1.2x)%s\n", kColumns[i].label, ratio,
                ratio <= 1.2 ? "" : " -- missed");
  }
  const double filled = reporter.Counter("BM_EngineAgainstFilledStatements/0", "ratio");
  if (filled > 0)
    std::printf("Engine / every filled statement prepared anew (%s; older baseline): %.2fx\n",
                kColumns[0].label, filled);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
