/*
 * Carries out the three store operations on top of the per-statement helpers of ReasonTables and a
 * CDurDb connection of its own. SaveRecentReason turns the insert's status into a
 * SaveReasonResult: an already stored text is touched, or a missing table is created and the
 * insert tried again. InsertExpMds moves or adds today's exclusion row in one transaction.
 * TrimReasonTables counts each reason store and deletes its oldest rows past the limits.
 */
#include "core/reasons/ReasonStores.h"

#include "core/reasons/ReasonInfo.h"
#include "core/reasons/ReasonTables.h"
#include "core/records/DurTableDef.h"
#include "core/records/DurTables.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "platform/text/Text.h"

namespace core {

namespace {

constexpr int kRecentReasonKeep = 500;
constexpr int kRstReasonLimit = 100;
constexpr int kRstReasonCut = 50;

constexpr char kMoveExpMdsSql[] = "UPDATE DUR_EXP_MDS SET CRE_DD = ? WHERE MDS_CD = ?;";
constexpr char kInsertExpMdsSql[] = "INSERT INTO DUR_EXP_MDS(MDS_CD, CRE_DD) VALUES(?, ?);";

}  // namespace

SaveReasonResult SaveRecentReason(std::u16string_view text, const std::string& path, bool touch,
                                  const plat::Clock& clock) {
  if (text.empty())
    return kReasonEmpty;
  // Status 2 is the primary key's constraint failure, meaning the text is present; status 3 covers
  // a missing table. The touch's own status does not change the kReasonSaved result.
  switch (InsertRecentReason(text, path, clock)) {
    case 1:
      return kReasonNotOpened;
    case 2:
      if (touch)
        TouchRecentReason(text, path, clock);
      break;
    case 3:
      // Its status is not checked: if another connection created the table in between, the retried
      // insert still decides the result.
      CreateRecentReasonTable(path);
      if (InsertRecentReason(text, path, clock) != 0)
        return kReasonStoreFailed;
      break;
    default:
      break;
  }
  return kReasonSaved;
}

bool InsertExpMds(const std::string& drugCode, const std::string& path, const plat::Clock& clock) {
  CDurDb db;
  if (!db.Open(path))
    return false;
  CDurTableDef def;
  InitExpMdsTableDef(def);
  if (!CreateTableIfMissing(db, def))
    return false;
  const plat::LocalTime now = clock.Now();
  const std::string today = plat::FormatC("%04d%02d%02d", now.year, now.month, now.day);
  try {
    DbTransaction transaction(db);
    // execDML gives the number of changed rows, so 0 means the drug has no row yet and it is
    // inserted; both statements commit together.
    if (db.execDML(kMoveExpMdsSql, {today, drugCode}) == 0)
      db.execDML(kInsertExpMdsSql, {drugCode, today});
    transaction.Commit();
  } catch (const CppSQLite3Exception& e) {
    LogDbException(e);
    return false;
  }
  return true;
}

void TrimReasonTables(const std::string& path) {
  int recent = 0;
  const int counted = CountRecentReasons(path, recent);
  // A store that another program holds is not waited for a second time: it is trimmed next time.
  if (counted == 1)
    return;
  // For example, 620 rows delete the 120 oldest and leave 500. A count that failed with 2 or 3
  // skips this step, but the previous-reason store is still trimmed.
  if (counted == 0 && recent > kRecentReasonKeep)
    DeleteOldestRecentReasons(path, recent - kRecentReasonKeep);
  int stored = 0;
  if (CountRstReason(path, stored) == 0 && stored > kRstReasonLimit)
    DeleteOldestRstReason(path, kRstReasonCut);
}

}  // namespace core
