/*
 * Chooses the SQL text for a finding's reason codes and loads its rows into two parallel lists
 * from the reference database. The overload without a path reads that path from a settings object
 * it creates itself, then calls the overload that takes the path.
 */
#include "core/reasons/ReasonCodes.h"

#include "core/settings/DurCfg.h"
#include "core/store/CommonDb.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// All four queries leave out code T. The outpatient queries also drop R, and the queries for kinds
// other than 08 also drop A, B and C.
constexpr char kOutpatientMain[] =
    "SELECT CZ_ITEM_CD,TXT FROM TBDUD201 WHERE GRP_LVL = '3' AND CZ_ITEM_CD NOT IN ('A','B','C','T','R') "
    "ORDER "
    "BY CZ_ITEM_CD;";
constexpr char kOutpatient08[] =
    "SELECT CZ_ITEM_CD,TXT FROM TBDUD201 WHERE GRP_LVL = '3' AND CZ_ITEM_CD NOT IN ('T','R') ORDER BY "
    "CZ_ITEM_CD;";
constexpr char kInpatientMain[] =
    "SELECT CZ_ITEM_CD,TXT FROM TBDUD201 WHERE GRP_LVL = '3' AND CZ_ITEM_CD NOT IN ('A','B','C','T') ORDER "
    "BY "
    "CZ_ITEM_CD;";
constexpr char kInpatient08[] =
    "SELECT CZ_ITEM_CD,TXT FROM TBDUD201 WHERE GRP_LVL = '3' AND CZ_ITEM_CD <> 'T' ORDER BY CZ_ITEM_CD;";

}  // namespace

const char kReasonCodeQueryR[] =
    "SELECT CZ_ITEM_CD,TXT FROM TBDUD201 WHERE GRP_LVL = '3' AND CZ_ITEM_CD IN ('R') ORDER BY CZ_ITEM_CD;";

const char* ReasonCodeQuery(int prscClass, std::string_view examKind) {
  // Every other class, 0 included, counts as outpatient. For example, class 12 with kind "42"
  // yields kInpatientMain.
  const bool inpatient = prscClass == 1 || prscClass == 12;
  for (std::string_view kind : {"07", "41", "42", "43"}) {
    if (examKind == kind)
      return inpatient ? kInpatientMain : kOutpatientMain;
  }
  if (examKind == "08")
    return inpatient ? kInpatient08 : kOutpatient08;
  // Every other kind, the empty one included, has no list of codes.
  return nullptr;
}

bool LoadReasonCodes(std::string_view query, std::vector<std::u16string>& codes,
                     std::vector<std::u16string>& texts, const std::string& refDbPath) {
  CCommonDb db;
  db.setBusyTimeout(CDurDb::kBusyTimeoutMs);
  try {
    db.OpenReference(refDbPath);
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    // The lists are untouched at this point. A query failure further down returns false without
    // logging it.
    return false;
  }
  try {
    CppSQLite3Query rows = db.execQuery(std::string(query));
    for (; !rows.eof(); rows.nextRow()) {
      std::u16string code = Utf8ToWide(rows.getStringField(0));
      std::u16string text;
      if (!rows.fieldIsNull(1))
        text = plat::Cp949ToUtf16(plat::Utf16ToCp949(Utf8ToWide(rows.getStringField(1))));
      // Code and text are pushed together, after both are built, so an exception while reading a
      // row adds to neither list.
      codes.push_back(std::move(code));
      texts.push_back(std::move(text));
    }
  } catch (const CppSQLite3Exception&) {
    return false;
  }
  return true;
}

bool LoadReasonCodes(std::string_view query, std::vector<std::u16string>& codes,
                     std::vector<std::u16string>& texts) {
  CDurCfg cfg;
  cfg.Initialize();
  return LoadReasonCodes(query, codes, texts, cfg.m_strRefDbPathUtf8);
}

}  // namespace core
