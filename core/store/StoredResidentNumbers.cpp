/*
 * Refuses to store a resident number only when the key cannot be loaded while any of three tables
 * holds rows scrambled with it.
 */
#include "core/store/StoredResidentNumbers.h"

#include <string>

#include "core/logs/DurLogger.h"
#include "core/records/ResidentScramble.h"
#include "core/store/CppSQLite3.h"

namespace core {

bool StoredResidentNumbersExist(CppSQLite3DB& db) {
  for (const char* table : {"DUR_PRSC", "DUR_PRSC_CANCEL", "DUR_RSTREASON"}) {
    // A missing table counts as empty, so a store that never created it is not blocked.
    if (db.tableExists(table) && db.execScalar(std::string("SELECT COUNT(0) FROM ") + table + ";") > 0)
      return true;
  }
  return false;
}

bool MayStoreResidentNumbers(CppSQLite3DB& db) {
  // The key is checked first, so no table is read when it loads.
  if (CResidentScramble::Load() || !StoredResidentNumbersExist(db))
    return true;
  g_durLogger.Log("Resident numbers: " + CResidentScramble::Describe(CResidentScramble::Probe()) +
                      " while stored rows depend on it; nothing new is stored",
                  nullptr, LOG_ERROR, 0);
  return false;
}

}  // namespace core
