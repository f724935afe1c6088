// The local check engine (every exam kind) on a 20-drug prescription against a generated reference
// database of about 50,000 rule rows, against a baseline measured in the same run: the same filled statements
// (each rule text filled with sqlite3_mprintf, as a varargs formatter would) prepared, stepped through every
// row and finalised directly with SQLite on a connection of their own. The engine does more than the
// baseline (rule look-ups, findings, date arithmetic) and binds values instead of pasting them; the
// goal is to stay within 1.3x. Run it repeated (--benchmark_repetitions=5): the medians are then used.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check/LocalCheck.h"
#include "check/LocalFinding.h"
#include "core/DurCfg.h"
#include "tests/support/ReferenceDbFixture.h"
#include "tests/support/TempHome.h"

namespace {

constexpr int kDrugs = 20;
constexpr int kIngredients = 2000;
constexpr int kDrugCodes = 5000;
const char* const kCheckDate = "20200601";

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
  int rows = 0;

  Environment() {
    core::g_cfgDur.Initialize();
    tvxtest::ReferenceDbFixture ref(core::g_cfgDur->m_strRefDbPathUtf8);
    std::mt19937 random(20200601);
    auto pick = [&](int n) {
      return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // The prescription's drugs: codes 0, 37, 74, ...; their ingredients get extra rules below so that
    // every kind has hits.
    std::vector<int> drugs;
    for (int i = 0; i < kDrugs; ++i)
      drugs.push_back(i * 37);

    ref.Begin();
    auto insert = [&](const std::string& table,
                      const std::vector<std::pair<std::string, std::string>>& values) {
      ref.Insert(table, values);
      ++rows;
    };
    for (int i = 0; i < 15000; ++i) {
      const bool ours = i < 40;  // pairs among the prescription's drugs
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
    for (int i = 0; i < 6000; ++i)
      insert("TB_AGE", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                        {"MDS_CD", DrugCode(pick(kDrugCodes))},
                        {"AGE", std::to_string(1 + i % 70)},
                        {"AGE_UNIT", std::to_string(1 + i % 6)},
                        {"OP", i % 2 ? "<" : ">="},
                        {"GRD", "B"},
                        {"NTC", "연령 주의"},
                        {"BRACKET", i % 3 ? "" : "소아"},
                        {"UNIT_WORD", "세"}});
    for (int i = 0; i < 5000; ++i)
      insert("TB_NOTICE", {{"MDS_CD", DrugCode(pick(kDrugCodes))},
                           {"KIND", i % 4 ? "A" : "I"},
                           {"NTC", "안내문"},
                           {"MSG", "의약품 안내"},
                           {"GRD", "A"},
                           {"CND", i % 5 ? "" : "01"},
                           {"AGE", "12"},
                           {"AGE_UNIT", "3"},
                           {"OP", ">="}});
    for (int i = 0; i < 3000; ++i)
      insert("TB_STRENGTH", {{"MDS_CD", DrugCode(pick(kDrugCodes))},
                             {"INFO", "info"},
                             {"MULTIPLE", std::to_string(1 + i % 3)}});
    for (int i = 0; i < 3000; ++i)
      insert("TB_PREG", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                         {"GRD", "X"},
                         {"NTC", "임부 주의"},
                         {"MSG", "임부금기"}});
    for (int i = 0; i < 4000; ++i)
      insert("TB_EFFI", {{"CMPT_CD", Ingredient(i % kIngredients)},
                         {"CLASS_CD", std::to_string(1000 + i % 40) + std::to_string(2000 + i % 97)},
                         {"GRD", i % 2 ? "A" : "B"},
                         {"NTC", "효능군 안내"}});
    for (int i = 0; i < 5000; ++i)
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
    for (int i = 0; i < 4000; ++i)
      insert("TB_PERIOD", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                           {"MDS_CD", DrugCode(pick(kDrugCodes))},
                           {"MAX_INJC_TRM_DDCNT", "5"},
                           {"DTL_TXT", "기간"},
                           {"PRCL_AGE", "0"},
                           {"PRCL_AGE_UNIT_CD", ""},
                           {"OFFR_MSG", ""},
                           {"CND_CD", ""}});
    for (int i = 0; i < 2500; ++i)
      insert("TB_SPLIT", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                          {"FRACTION", i % 2 ? "0.5" : "0.25"},
                          {"NTC", "분할 주의"}});
    for (int i = 0; i < 2500; ++i)
      insert("TB_AGETH", {{"CMPT_CD", Ingredient(pick(kIngredients))},
                          {"AGE", std::to_string(i % 90)},
                          {"MSG", "연령 기준"},
                          {"NTC", "안내"},
                          {"GRD", "B"}});
    ref.Commit();
    ref.Exec("ANALYZE");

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

// The filled texts, as a varargs formatter makes them (extra arguments are not read).
std::vector<std::string> FilledTexts(const std::vector<Filled>& statements) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(core::g_cfgDur->m_strRefDbPathUtf8.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::map<std::string, std::string> rules;
  std::vector<std::string> out;
  for (const Filled& s : statements) {
    if (!rules.count(s.kind)) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = ?", -1, &stmt, nullptr);
      sqlite3_bind_text(stmt, 1, s.kind.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW)
        rules[s.kind] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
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

void BM_Engine(benchmark::State& state) {
  Environment& env = Env();
  size_t findings = 0;
  for (auto _ : state) {
    env.request.results.list.RemoveAll();
    check::LocalCheckContext context;
    if (check::LocalCheck::Run(context, env.request) != 0)
      state.SkipWithError("the engine could not open the reference database");
    findings = static_cast<size_t>(env.request.results.list.GetCount());
  }
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_FilledStatementsDirect(benchmark::State& state) {
  Environment& env = Env();
  const std::vector<std::string> texts = FilledTexts(EngineStatements(env.request));
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(core::g_cfgDur->m_strRefDbPathUtf8.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    rows = 0;
    for (const std::string& text : texts) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
          benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
  }
  state.counters["statements"] = static_cast<double>(texts.size());
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_FilledStatementsDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine)->UseRealTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median")
          medians_[name] = run.GetAdjustedRealTime();
      } else if (run.iterations > 0) {
        singles_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatio() const {
    const double direct = Get("BM_FilledStatementsDirect"), engine = Get("BM_Engine");
    if (direct <= 0 || engine <= 0)
      return;
    std::printf("\nEngine / the same filled statements run directly: %.2fx (goal: within 1.3x: %s)\n",
                engine / direct, engine / direct <= 1.3 ? "yes" : "no");
  }

 private:
  double Get(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end())
      return it->second;
    auto it = singles_.find(name);
    return it == singles_.end() ? 0.0 : it->second;
  }

  std::map<std::string, double> medians_, singles_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
