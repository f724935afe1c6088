#include "tests/support/ReferenceDbFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

namespace tvxtest {
namespace {

const char* const kSchema = R"sql(
CREATE TABLE TBDUD231 (EXM_KND_CD TEXT PRIMARY KEY, DSQ TEXT);
CREATE TABLE TB_PAIR (SEQ INTEGER PRIMARY KEY, CMPT_A TEXT, CMPT_B TEXT, EXCL_MDS TEXT NOT NULL DEFAULT '',
  ST_DD TEXT NOT NULL DEFAULT '00000000', END_DD TEXT NOT NULL DEFAULT '99991231', NUM TEXT, NTC TEXT,
  AGE TEXT, AGE_UNIT TEXT, SEX TEXT, CND TEXT, GRD TEXT, MSG TEXT, ONEDAY TEXT, FLAG TEXT);
CREATE INDEX TB_PAIR_AB ON TB_PAIR (CMPT_A, CMPT_B);
CREATE TABLE TB_AGE (SEQ INTEGER PRIMARY KEY, CMPT_CD TEXT, MDS_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', AGE TEXT, AGE_UNIT TEXT, NTC TEXT, GRD TEXT, BRACKET TEXT,
  UNIT_WORD TEXT, OP TEXT);
CREATE INDEX TB_AGE_CMPT ON TB_AGE (CMPT_CD);
CREATE INDEX TB_AGE_MDS ON TB_AGE (MDS_CD);
CREATE TABLE TB_NOTICE (SEQ INTEGER PRIMARY KEY, MDS_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', KIND TEXT, NTC TEXT, MSG TEXT, GRD TEXT, CND TEXT, AGE TEXT,
  AGE_UNIT TEXT, OP TEXT);
CREATE INDEX TB_NOTICE_MDS ON TB_NOTICE (MDS_CD);
CREATE TABLE TB_DDOSE (SEQ INTEGER PRIMARY KEY, GNL_NM_CD TEXT, MDS_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', SME_CMPN_GRP_TP_CD TEXT, CHC_CRTR_CMPN_QTY REAL,
  DY1_MAX_INJC_CRTR_QTY REAL, DY1_MAX_INJC_TXT TEXT, DTL_TXT TEXT, PRCL_AGE TEXT, PRCL_AGE_UNIT_CD TEXT,
  OFFR_MSG TEXT, CND_CD TEXT);
CREATE INDEX TB_DDOSE_GNL ON TB_DDOSE (GNL_NM_CD);
CREATE INDEX TB_DDOSE_MDS ON TB_DDOSE (MDS_CD);
CREATE TABLE TB_PERIOD (SEQ INTEGER PRIMARY KEY, CMPT_CD TEXT, MDS_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', MAX_INJC_TRM_DDCNT REAL, DTL_TXT TEXT, PRCL_AGE TEXT,
  PRCL_AGE_UNIT_CD TEXT, OFFR_MSG TEXT, CND_CD TEXT);
CREATE INDEX TB_PERIOD_CMPT ON TB_PERIOD (CMPT_CD);
CREATE INDEX TB_PERIOD_MDS ON TB_PERIOD (MDS_CD);
CREATE TABLE TB_STRENGTH (SEQ INTEGER PRIMARY KEY, MDS_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', INFO TEXT, MULTIPLE TEXT);
CREATE INDEX TB_STRENGTH_MDS ON TB_STRENGTH (MDS_CD);
CREATE TABLE TB_PREG (SEQ INTEGER PRIMARY KEY, CMPT_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', GRD TEXT, NTC TEXT, MSG TEXT);
CREATE INDEX TB_PREG_CMPT ON TB_PREG (CMPT_CD);
CREATE TABLE TB_EFFI (SEQ INTEGER PRIMARY KEY, CMPT_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', CLASS_CD TEXT, GRD TEXT, NTC TEXT);
CREATE INDEX TB_EFFI_CMPT ON TB_EFFI (CMPT_CD);
CREATE TABLE TB_SPLIT (SEQ INTEGER PRIMARY KEY, CMPT_CD TEXT, MDS_CD TEXT NOT NULL DEFAULT '',
  ST_DD TEXT NOT NULL DEFAULT '00000000', END_DD TEXT NOT NULL DEFAULT '99991231', FRACTION REAL, NTC TEXT);
CREATE INDEX TB_SPLIT_CMPT ON TB_SPLIT (CMPT_CD, MDS_CD);
CREATE TABLE TB_AGETH (SEQ INTEGER PRIMARY KEY, CMPT_CD TEXT, ST_DD TEXT NOT NULL DEFAULT '00000000',
  END_DD TEXT NOT NULL DEFAULT '99991231', AGE TEXT, MSG TEXT, NTC TEXT, GRD TEXT);
CREATE INDEX TB_AGETH_CMPT ON TB_AGETH (CMPT_CD);
)sql";

// Each rule takes the arguments its check passes, in that order, and uses every one of them.
const std::map<std::string, std::string>& DefaultRules() {
  static const std::map<std::string, std::string> rules = {
      // A's ingredient, B's ingredient, date, A's code, A's ingredient, B's ingredient, date, B's code,
      // A's ingredient, B's ingredient, date. A pair is stored once and found in either order.
      {"00",
       "SELECT P.SEQ, P.CMPT_A, P.NUM, P.CMPT_B, P.NTC, P.AGE, P.AGE_UNIT, P.SEX, P.CND, P.GRD, P.MSG, "
       "P.ONEDAY, P.FLAG FROM TB_PAIR P "
       "WHERE ((P.CMPT_A = '%s' AND P.CMPT_B = '%s' AND '%s' BETWEEN P.ST_DD AND P.END_DD AND P.EXCL_MDS <> "
       "'%s') "
       "OR (P.CMPT_B = '%s' AND P.CMPT_A = '%s' AND '%s' BETWEEN P.ST_DD AND P.END_DD AND P.EXCL_MDS <> "
       "'%s')) "
       "AND '%s' <> '%s' AND '%s' <> '' ORDER BY P.SEQ"},
      // ingredient, date, drug code, date
      {"01",
       "SELECT A.SEQ, A.AGE, A.AGE_UNIT, A.NTC, A.GRD, A.BRACKET, A.UNIT_WORD, A.OP FROM TB_AGE A "
       "WHERE (A.CMPT_CD = '%s' AND '%s' BETWEEN A.ST_DD AND A.END_DD) "
       "OR (A.MDS_CD = '%s' AND '%s' BETWEEN A.ST_DD AND A.END_DD) ORDER BY A.SEQ"},
      // drug code, date, date
      {"02",
       "SELECT N.SEQ, N.KIND, N.NTC, N.MSG, N.GRD, N.CND, N.AGE, N.AGE_UNIT, NULL, NULL, N.OP FROM TB_NOTICE "
       "N "
       "WHERE N.MDS_CD = '%s' AND N.ST_DD <= '%s' AND N.END_DD >= '%s' ORDER BY N.SEQ"},
      // ingredient, date, drug code, date
      {"03",
       "SELECT D.GNL_NM_CD, D.SME_CMPN_GRP_TP_CD, D.CHC_CRTR_CMPN_QTY, D.DY1_MAX_INJC_CRTR_QTY, "
       "D.DY1_MAX_INJC_TXT, D.DTL_TXT, D.PRCL_AGE, D.PRCL_AGE_UNIT_CD, D.OFFR_MSG, D.CND_CD FROM TB_DDOSE D "
       "WHERE (D.GNL_NM_CD = '%s' AND '%s' BETWEEN D.ST_DD AND D.END_DD) "
       "OR (D.MDS_CD = '%s' AND '%s' BETWEEN D.ST_DD AND D.END_DD) ORDER BY D.SEQ"},
      // ingredient, date, drug code, date
      {"04",
       "SELECT P.CMPT_CD, P.MAX_INJC_TRM_DDCNT, P.DTL_TXT, P.PRCL_AGE, P.PRCL_AGE_UNIT_CD, P.OFFR_MSG, "
       "P.CND_CD FROM TB_PERIOD P "
       "WHERE (P.CMPT_CD = '%s' AND '%s' BETWEEN P.ST_DD AND P.END_DD) "
       "OR (P.MDS_CD = '%s' AND '%s' BETWEEN P.ST_DD AND P.END_DD) ORDER BY P.SEQ"},
      // drug code, date
      {"05",
       "SELECT S.MDS_CD, S.INFO, S.MULTIPLE FROM TB_STRENGTH S "
       "WHERE S.MDS_CD = '%s' AND '%s' BETWEEN S.ST_DD AND S.END_DD ORDER BY S.SEQ"},
      // ingredient, date, date
      {"06",
       "SELECT G.CMPT_CD, G.GRD, G.SEQ, G.NTC, G.MSG FROM TB_PREG G "
       "WHERE G.CMPT_CD = '%s' AND G.ST_DD <= '%s' AND G.END_DD >= '%s' ORDER BY G.SEQ"},
      // ingredient, date
      {"20",
       "SELECT E.CLASS_CD, E.GRD, E.NTC FROM TB_EFFI E "
       "WHERE E.CMPT_CD = '%s' AND '%s' BETWEEN E.ST_DD AND E.END_DD ORDER BY E.SEQ"},
      // ingredient, drug code, date, ingredient, date: rows for the drug, then rows for the ingredient
      {"24",
       "SELECT S.MDS_CD, S.CMPT_CD, S.FRACTION, S.NTC FROM TB_SPLIT S "
       "WHERE (S.CMPT_CD = '%s' AND S.MDS_CD = '%s' AND '%s' BETWEEN S.ST_DD AND S.END_DD) "
       "OR (S.CMPT_CD = '%s' AND S.MDS_CD = '' AND '%s' BETWEEN S.ST_DD AND S.END_DD) ORDER BY S.SEQ"},
      // ingredient, date
      {"25",
       "SELECT T.CMPT_CD, T.AGE, T.MSG, T.NTC, T.GRD FROM TB_AGETH T "
       "WHERE T.CMPT_CD = '%s' AND '%s' BETWEEN T.ST_DD AND T.END_DD ORDER BY T.SEQ"},
  };
  return rules;
}

}  // namespace

const std::string ReferenceDbFixture::kNull = "\x01NULL";

ReferenceDbFixture::ReferenceDbFixture(const std::string& path) {
  ::unlink(path.c_str());
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("cannot create " + path);
  }
  // A fixture, not a store: no waiting for the disk.
  sqlite3_exec(db_, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
  char* error = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    throw std::runtime_error("schema: " + text);
  }
  for (const auto& [kind, dsq] : DefaultRules())
    SetRule(kind, dsq);
}

ReferenceDbFixture::~ReferenceDbFixture() {
  sqlite3_close(db_);
}

std::string ReferenceDbFixture::DefaultRule(const std::string& kind) {
  const auto it = DefaultRules().find(kind);
  return it != DefaultRules().end() ? it->second : std::string();
}

void ReferenceDbFixture::SetRule(const std::string& kind, const std::string& dsq) {
  Exec("INSERT OR REPLACE INTO TBDUD231 (EXM_KND_CD, DSQ) VALUES (?, ?)", {kind, dsq});
}

void ReferenceDbFixture::RemoveRule(const std::string& kind) {
  Exec("DELETE FROM TBDUD231 WHERE EXM_KND_CD = ?", {kind});
}

void ReferenceDbFixture::Insert(const std::string& table,
                                const std::vector<std::pair<std::string, std::string>>& values) {
  std::string names;
  std::string marks;
  std::vector<std::string> params;
  for (const auto& [column, value] : values) {
    names += (names.empty() ? "" : ", ") + column;
    marks += marks.empty() ? "?" : ", ?";
    params.push_back(value);
  }
  Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
}

void ReferenceDbFixture::Exec(const std::string& sql, const std::vector<std::string>& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i] == kNull)
      sqlite3_bind_null(stmt, static_cast<int>(i + 1));
    else
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(stmt);
  while (rc == SQLITE_ROW)
    rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
}

}  // namespace tvxtest
