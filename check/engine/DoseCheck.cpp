// "03" (daily maximum dose of an ingredient group) and "04" (maximum administration period of an
// ingredient at one dose). While the engine walks the medicines, each keeps at most one limit row of a
// medicine in the run's context; after the walk the kept rows are added up across the medicines and
// every exceeded limit makes one finding, so a limit is caught whether one medicine or several
// together exceed it.
#include <cstdint>
#include <vector>

#include "check/engine/CheckText.h"
#include "check/engine/LocalCheck.h"
#include "check/engine/LocalFinding.h"
#include "check/engine/PatientData.h"
#include "core/records/Convert.h"
#include "platform/text/Text.h"

namespace check {
namespace {

// The age columns of a limit row; a result without them leaves every row general (age "0").
struct AgeColumns {
  std::string age = "0";
  std::string unit;
  std::string offerMessage;
  std::string condition;
};

AgeColumns ReadAgeColumns(const RuleRows& rows) {
  AgeColumns out;
  const int age = rows.fieldIndex("PRCL_AGE");
  const int unit = rows.fieldIndex("PRCL_AGE_UNIT_CD");
  const int offer = rows.fieldIndex("OFFR_MSG");
  const int condition = rows.fieldIndex("CND_CD");
  out.age = rows.isNull(age) ? "0" : rows.text(age);
  out.unit = rows.text(unit);
  out.offerMessage = rows.text(offer);
  out.condition = rows.text(condition);
  return out;
}

// Whether a row with age columns applies to the patient: a row of age "0" always does; another one
// when the patient's age compares with its age as its condition says. A birth or limit date that
// cannot be computed makes the row not apply (logged).
bool Applies(const AgeColumns& age, ReferenceRules& db, const char* kind, const std::string& residentNo,
             const std::string& checkDate) {
  if (age.age == "0")
    return true;
  const DateOutcome birth = BirthDateFromResidentNo(residentNo);
  if (!birth) {
    db.LogNotApplicable(kind, birth.error);
    return false;
  }
  const DateOutcome limit = AgeLimitDate(checkDate, age.age, age.unit);
  if (!limit) {
    db.LogNotApplicable(kind, limit.error);
    return false;
  }
  return IsWithinAgeLimit(*birth, *limit, age.age, age.condition, age.unit, checkDate);
}

// The row kept of a medicine's rows that apply to the patient (the age-specific rows whose condition
// the patient does not meet are dropped before): the first age-specific row, which is written for this
// patient and holds over a general one; else the general row whose limit is the lowest for this
// medicine (`stricter`), the first of equal ones. A limit row that exists, applies and is exceeded is
// never left out.
template <typename Row, typename Stricter>
const Row* Kept(const std::vector<Row>& rows, Stricter stricter) {
  const Row* general = nullptr;
  for (const Row& row : rows) {
    if (row.age != "0")
      return &row;
    if (general == nullptr || stricter(row, *general))
      general = &row;
  }
  return general;
}

// Runs a limit rule for one medicine and collects its applicable rows with `make`; false (logged) when
// the rule could not be run or read, and then nothing is kept.
template <typename Row, typename Make>
bool Collect(ReferenceRules& db, const char* kind, int ageColumnsFrom, const core::CMediUnit& drug,
             const std::string& checkDate, const std::string& residentNo, std::vector<Row>& out, Make make) {
  RuleStatement* rule = db.FindForRun(kind, 4);
  if (rule == nullptr)
    return !db.Unusable();  // a kind skipped for the run finds nothing
  try {
    const core::MediDosage& d = drug.dosage;
    for (RuleRows rows = rule->Run({d.CMPT_CD, checkDate, d.MDS_CD, checkDate}); !rows.eof();
         rows.nextRow()) {
      Row row = make(rows);
      if (rows.numFields() >= ageColumnsFrom) {
        const AgeColumns age = ReadAgeColumns(rows);
        if (!Applies(age, db, kind, residentNo, checkDate))
          continue;
        row.age = age.age;
        row.ageUnit = age.unit;
        row.offerMessage = age.offerMessage;
        row.condition = age.condition;
      } else {
        row.age = "0";
      }
      out.push_back(std::move(row));
    }
  } catch (const core::CppSQLite3Exception& e) {
    db.LogFailure(kind, e.errorMessage());
    out.clear();
    return false;
  }
  return true;
}

// The request's medicine with this serial (the first in list order), or the last medicine when none
// has it; nullptr for an empty list.
const core::CMediUnit* MedicineBySerial(const core::C점검약품목록& medicines, const std::string& serial) {
  const core::CMediUnit* last = nullptr;
  for (auto pos = medicines.GetHeadPosition(); pos;) {
    const core::CMediUnit* medicine = medicines.GetNext(pos);
    if (medicine == nullptr)
      continue;
    if (medicine->MDS_TP_SNO == serial)
      return medicine;
    last = medicine;
  }
  return last;
}

void AddFinding(C점검결과모음& results, const core::C점검약품목록& medicines, const std::string& serial,
                const char* kind, const std::string& message, const std::string& notice) {
  const core::CMediUnit* medicine = MedicineBySerial(medicines, serial);
  if (medicine == nullptr)
    return;
  auto finding = NewLocalFinding(*medicine, kind, g_strLocalMark.Get());
  finding->check.EXM_RST_GRD = "A";
  finding->check.EXM_RST_TXT = ToWire(message);
  finding->check.SEFT_INFM = ToWire(notice);
  results.list.AddTail(std::move(finding));
}

// Dose x conversion x administrations per day, multiplied in double and rounded to single precision.
double DailyQuantity(float dose, double conversion, float perDay) {
  return static_cast<float>(static_cast<double>(dose) * conversion * static_cast<double>(perDay));
}

}  // namespace

bool LocalCheck::CheckDailyDose(ReferenceRules& db, const core::CMediUnit& drug, LocalCheckContext& context,
                                const std::string& checkDate, const std::string& residentNo) {
  const float dose = ParseSingle(drug.dosage.FQ1_MDQTY);
  const float perDay = ParseSingle(drug.dosage.DD1_MDC_FQ);
  std::vector<DailyDoseRow> rows;
  const bool done =
      Collect<DailyDoseRow>(db, "03", 8, drug, checkDate, residentNo, rows, [&](const RuleRows& r) {
        DailyDoseRow row;
        r.text(r.fieldIndex("GNL_NM_CD"));  // read, not used
        row.serial = drug.MDS_TP_SNO;
        row.groupCode = r.text(r.fieldIndex("SME_CMPN_GRP_TP_CD"));
        row.drugCode = FromWire(drug.dosage.MDS_CD);
        row.drugName = FromWire(drug.dosage.MDS_NM);
        row.conversion = r.real(r.fieldIndex("CHC_CRTR_CMPN_QTY"));
        row.dailyMaximum = r.real(r.fieldIndex("DY1_MAX_INJC_CRTR_QTY"));
        row.dailyMaximumText = r.text(r.fieldIndex("DY1_MAX_INJC_TXT"));
        row.detail = r.text(r.fieldIndex("DTL_TXT"));
        row.dailyQuantity = DailyQuantity(dose, row.conversion, perDay);
        return row;
      });
  // Two rows may count the medicine in different reference quantities (each row's conversion turns its
  // dose into its group's), so their maxima compare through the medicine: the lower limit is the one
  // that its daily quantity fills the more.
  const auto fillsMore = [](const DailyDoseRow& a, const DailyDoseRow& b) {
    return a.dailyQuantity * b.dailyMaximum > b.dailyQuantity * a.dailyMaximum;
  };
  if (const DailyDoseRow* kept = done ? Kept(rows, fillsMore) : nullptr)
    context.dailyDoses.push_back(*kept);
  return done;
}

bool LocalCheck::CheckPeriod(ReferenceRules& db, const core::CMediUnit& drug, LocalCheckContext& context,
                             const std::string& checkDate, const std::string& residentNo) {
  const float dose = ParseSingle(drug.dosage.FQ1_MDQTY);
  const int32_t totalDays = core::AtolC(drug.dosage.TOT_MDC_DD);
  std::vector<PeriodRow> rows;
  const bool done =
      Collect<PeriodRow>(db, "04", 5, drug, checkDate, residentNo, rows, [&](const RuleRows& r) {
        PeriodRow row;
        row.serial = drug.MDS_TP_SNO;
        row.ingredientCode = FromWire(drug.dosage.CMPT_CD);
        row.drugCode = FromWire(drug.dosage.MDS_CD);
        row.drugName = FromWire(drug.dosage.MDS_NM);
        row.dose = dose;
        row.totalDays = totalDays;
        const double maximum = r.real(r.fieldIndex("MAX_INJC_TRM_DDCNT"));
        row.maximumDays = maximum >= 2147483647.0    ? INT32_MAX
                          : maximum <= -2147483648.0 ? INT32_MIN
                                                     : static_cast<int32_t>(maximum);
        row.detail = r.text(r.fieldIndex("DTL_TXT"));
        return row;
      });
  const auto shorter = [](const PeriodRow& a, const PeriodRow& b) {
    return a.maximumDays < b.maximumDays;
  };
  if (const PeriodRow* kept = done ? Kept(rows, shorter) : nullptr)
    context.periods.push_back(*kept);
  return done;
}

void LocalCheck::EvaluateDailyDoses(LocalCheckContext& context, C점검결과모음& results,
                                    const core::C점검약품목록& medicines) {
  std::vector<DailyDoseRow>& rows = context.dailyDoses;
  for (const DailyDoseRow& r : rows) {
    double total = 0;
    int count = 0;
    for (const DailyDoseRow& other : rows) {
      if (other.groupCode == r.groupCode) {
        total += other.dailyQuantity;
        ++count;
      }
    }
    if (!(total > r.dailyMaximum) || r.handled == 1)
      continue;
    std::string detail;
    std::string notice;
    int seen = 0;
    for (DailyDoseRow& other : rows) {
      if (other.groupCode != r.groupCode)
        continue;
      other.handled = 1;
      if (detail.empty())
        detail = other.detail;
      notice += other.drugName;
      notice += ++seen < count ? ", " : "  " + detail;
    }
    AddFinding(results, medicines, r.serial, "03",
               plat::FormatC(local_message::kDailyMaximum, r.dailyMaximumText.c_str(), count), notice);
  }
}

void LocalCheck::EvaluatePeriods(LocalCheckContext& context, C점검결과모음& results,
                                 const core::C점검약품목록& medicines) {
  std::vector<PeriodRow>& rows = context.periods;
  for (const PeriodRow& r : rows) {
    int64_t days = 0;
    int count = 0;
    for (const PeriodRow& other : rows) {
      if (other.ingredientCode == r.ingredientCode && other.dose == r.dose) {
        days += other.totalDays;
        ++count;
      }
    }
    if (!(days > r.maximumDays) || r.handled == 1)
      continue;
    for (PeriodRow& other : rows) {
      if (other.ingredientCode == r.ingredientCode && other.dose == r.dose)
        other.handled = 1;
    }
    AddFinding(results, medicines, r.serial, "04",
               plat::FormatC(local_message::kMaximumPeriod, r.maximumDays, count), r.detail);
  }
}

}  // namespace check
