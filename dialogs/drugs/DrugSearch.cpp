/*
 * Searches the drug database in the program folder and reports failures as an outcome rather than
 * an exception. It also trims and length-checks a typed drug code and supplies the refusal texts.
 * SearchDrugs opens the file read-only on each call, binds two escaped patterns and appends every
 * row it reads.
 */
#include "dialogs/drugs/DrugSearch.h"

#include <filesystem>
#include <system_error>

#include "core/settings/DurCfg.h"
#include "core/store/CommonDb.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/text/WhiteSpace.h"
#include "platform/text/Text.h"

namespace dialogs {

namespace {

constexpr char kMediDbName[] = "medi.db";
// The first placeholder takes the code-prefix pattern and the second the name-containment pattern;
// DISTINCT drops repeated rows.
constexpr char kSearchSql[] =
    "SELECT DISTINCT medc_cd, artcnm, gnl_nm_cd FROM tbjbd40 WHERE medc_cd like ? escape '\\' or artcnm "
    "like ? escape '\\';";

// The text with '\', '%' and '_' escaped for a LIKE pattern whose escape character is '\'.
std::string LikeLiteral(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  // For example, 50%_a becomes 50\%\_a, so each of these characters matches only itself.
  for (const char16_t ch : text) {
    if (ch == u'\\' || ch == u'%' || ch == u'_')
      escaped.push_back(u'\\');
    escaped.push_back(ch);
  }
  return core::WideToUtf8(escaped);
}

}  // namespace

std::string MediDbPath() {
  return plat::Utf16ToUtf8(core::g_cfgDur->m_strModuleDir) + kMediDbName;
}

DrugSearchOutcome SearchDrugs(const std::string& dbPath, std::u16string_view text,
                              std::vector<results::CDrugItem>& hits) {
  DrugSearchOutcome outcome;
  std::error_code error;
  // A path that is missing, is not a regular file, or cannot be checked gives kNoDatabase.
  if (!std::filesystem::is_regular_file(dbPath, error)) {
    outcome.status = DrugSearchOutcome::kNoDatabase;
    return outcome;
  }
  const std::string literal = LikeLiteral(text);
  core::CppSQLite3DB db;
  db.setBusyTimeout(core::CDurDb::kBusyTimeoutMs);
  try {
    db.openReadOnly(dbPath);
    // With the text ab, the bound values are ab% and %ab%.
    core::CppSQLite3Query query = db.execQuery(kSearchSql, {literal + "%", "%" + literal + "%"});
    while (!query.eof()) {
      results::CDrugItem item;
      item.m_strCode = core::Utf8ToWide(query.getStringField(0));
      item.m_strName = core::Utf8ToWide(query.getStringField(1));
      item.m_strIngredient = core::Utf8ToWide(query.getStringField(2));
      hits.push_back(std::move(item));
      query.nextRow();
    }
  } catch (const core::CppSQLite3Exception& e) {
    outcome.status = DrugSearchOutcome::kDbError;
    outcome.errorCode = e.errorCode();
    outcome.errorMessage = e.errorMessage();
  }
  return outcome;
}

std::u16string DrugDbErrorText(const DrugSearchOutcome& outcome) {
  return plat::Utf8ToUtf16(
      plat::FormatC("오류코드 : %d\n오류메세지 : %s", outcome.errorCode, outcome.errorMessage.c_str()));
}

DrugCodeCheck CheckDrugCode(std::u16string_view typed, std::u16string& code) {
  // The trimmed text goes into code even when it is refused. For example, " 123456789 " passes
  // with nine characters, and "12345678" gives kWrongLength.
  code = core::TrimWide(typed);
  if (code.empty())
    return DrugCodeCheck::kEmpty;
  if (code.size() != kDrugCodeLength)
    return DrugCodeCheck::kWrongLength;
  return DrugCodeCheck::kOk;
}

std::u16string DrugCodeRefusal(DrugCodeCheck check) {
  switch (check) {
    case DrugCodeCheck::kEmpty:
      return u"선택하거나 입력한 약품코드가 없습니다.";
    case DrugCodeCheck::kWrongLength:
      return u"약품코드 길이가 맞지 않습니다.\n약품코드를 다시 확인해 주십시오.";
    case DrugCodeCheck::kOk:
      break;
  }
  return {};
}

}  // namespace dialogs
