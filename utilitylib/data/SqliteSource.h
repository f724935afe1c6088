#pragma once
// An SQLite database file as a data source: opened read-write and never created (a missing file
// is an error, not an empty database), with a busy time-out. The open waits for another
// connection's lock for `openTimeoutSeconds` at most (the connection's time-out).
#include <memory>
#include <string>

#include "utilitylib/data/DataSource.h"

namespace olvix {

std::unique_ptr<IDataSource> OpenSqliteSource(const std::string& path, int openTimeoutSeconds);
bool IsSqliteFile(const std::string& path);
std::u16string SqliteVersion();

}  // namespace olvix
