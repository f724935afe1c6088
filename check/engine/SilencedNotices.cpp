/*
 * Keeps the drugs silenced for one day, loaded from DUR_EXP_MDS on the first question and again
 * whenever the day asked about changes. Load opens its own connection, makes the table when
 * missing, deletes other days' rows, reads today's codes and closes. A database error leaves the
 * set unreadable and keeps its message for TakeError.
 */
#include "check/engine/SilencedNotices.h"

#include <utility>

#include "core/records/DurTableDef.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"

namespace check {

std::optional<bool> SilencedNotices::IsSilenced(const std::string& drugCode, const std::string& today) {
  // A different day reloads, e.g. a run that passes midnight.
  if (!m_loaded || m_day != today)
    Load(today);
  if (!m_readable)
    return std::nullopt;
  return m_drugs.count(drugCode) > 0;
}

std::string SilencedNotices::TakeError() {
  return std::exchange(m_error, std::string());
}

void SilencedNotices::Load(const std::string& today) {
  m_loaded = true;
  // Reset first, so an early return (not opened, table not made) leaves the table unreadable with
  // no message.
  m_readable = false;
  m_day = today;
  m_drugs.clear();
  m_error.clear();
  core::CDurDb local(core::CDurDb::CallWaitMs());
  if (!local.Open(core::g_cfgDur->m_strLocalDbPathUtf8))
    return;
  try {
    core::CDurTableDef def;
    core::InitExpMdsTableDef(def);
    // A failure is logged there; what follows would only fail again, after another wait for the
    // database.
    if (!core::CreateTableIfMissing(local, def))
      return;
    // Only a table that holds another day's rows is written to.
    if (local.execScalar("SELECT COUNT(*) FROM DUR_EXP_MDS WHERE CRE_DD IS NULL OR CRE_DD <> ?", {today}) > 0)
      local.execDML("DELETE FROM DUR_EXP_MDS WHERE CRE_DD IS NULL OR CRE_DD <> ?", {today});
    for (core::CppSQLite3Query query =
             local.execQuery("SELECT MDS_CD FROM DUR_EXP_MDS WHERE CRE_DD = ?", {today});
         !query.eof(); query.nextRow())
      m_drugs.insert(query.getStringField(0));
    m_readable = true;
  } catch (const core::CppSQLite3Exception& e) {
    // Emptied so a partly read set never answers.
    m_drugs.clear();
    m_error = e.errorMessage();
  }
  local.Close();
}

}  // namespace check
