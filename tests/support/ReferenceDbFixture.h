#pragma once
// A reference database "m.db" for the local check tests and the benchmark: the rule table TBDUD231
// with rule texts of our own for every exam kind, and the small rule tables they read. Rows are added
// with Insert; a kind's rule text can be replaced (column-count variants, broken texts) or removed.
//
// Rule tables (every one has SEQ, the row order, and ST_DD / END_DD, the validity window, default
// "00000000" to "99991231"):
//   TB_PAIR     "00"  CMPT_A, CMPT_B, EXCL_MDS, NUM, NTC, AGE, AGE_UNIT, SEX, CND, GRD, MSG, ONEDAY, FLAG
//   TB_AGE      "01"  CMPT_CD, MDS_CD, AGE, AGE_UNIT, NTC, GRD, BRACKET, UNIT_WORD, OP
//   TB_NOTICE   "02"  MDS_CD, KIND, NTC, MSG, GRD, CND, AGE, AGE_UNIT, OP
//   TB_DDOSE    "03"  GNL_NM_CD, MDS_CD, SME_CMPN_GRP_TP_CD, CHC_CRTR_CMPN_QTY, DY1_MAX_INJC_CRTR_QTY,
//                     DY1_MAX_INJC_TXT, DTL_TXT, PRCL_AGE, PRCL_AGE_UNIT_CD, OFFR_MSG, CND_CD
//   TB_PERIOD   "04"  CMPT_CD, MDS_CD, MAX_INJC_TRM_DDCNT, DTL_TXT, PRCL_AGE, PRCL_AGE_UNIT_CD, OFFR_MSG,
//                     CND_CD
//   TB_STRENGTH "05"  MDS_CD, INFO, MULTIPLE
//   TB_PREG     "06"  CMPT_CD, GRD, NTC, MSG
//   TB_EFFI     "20"  CMPT_CD, CLASS_CD, GRD, NTC
//   TB_SPLIT    "24"  CMPT_CD, MDS_CD, FRACTION, NTC
//   TB_AGETH    "25"  CMPT_CD, AGE, MSG, NTC, GRD
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace tvxtest {

class ReferenceDbFixture {
 public:
  // Creates (or empties) the database at `path` with the tables, their indexes and the default rules.
  explicit ReferenceDbFixture(const std::string& path);
  ~ReferenceDbFixture();
  ReferenceDbFixture(const ReferenceDbFixture&) = delete;
  ReferenceDbFixture& operator=(const ReferenceDbFixture&) = delete;

  // The default rule text of an exam kind ("" for a kind without one).
  static std::string DefaultRule(const std::string& kind);

  void SetRule(const std::string& kind, const std::string& dsq);
  void RemoveRule(const std::string& kind);

  // One row: column name and text value pairs (every value binds as text; "\x01NULL" binds NULL).
  void Insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values);
  // Runs a statement with text parameters; raises std::runtime_error when it fails.
  void Exec(const std::string& sql, const std::vector<std::string>& params = {});
  void Begin() { Exec("BEGIN"); }
  void Commit() { Exec("COMMIT"); }

  static const std::string kNull;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tvxtest
