#pragma once
// The data access under the database connection class, one interface over its backends: SQLite
// (the embedded default), and ODBC (an Access file read-only through MDBTools, SQL Server through
// FreeTDS). Queries are read whole (a static cursor); fields carry the ADO type numbers that the
// library's callers branch on. Failures throw DataError.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace olvix {

// ADO field types.
enum AdoType : int32_t {
  kAdSmallInt = 2,
  kAdInteger = 3,
  kAdDouble = 5,
  kAdCurrency = 6,
  kAdDate = 7,
  kAdBoolean = 11,
  kAdBigInt = 20,
  kAdNumeric = 131,
  kAdVarChar = 200,
  kAdLongVarChar = 201,
  kAdLongVarBinary = 205,
};

struct DataField {
  std::u16string name;
  int32_t type = kAdVarChar;
};

struct DataTable {
  std::vector<DataField> fields;
  std::vector<std::vector<automation::Variant>> rows;
};

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

class IPreparedStatement {
 public:
  virtual ~IPreparedStatement() = default;
  // Runs the statement once with these values bound to its '?' placeholders, in order.
  virtual void Run(const std::vector<automation::Variant>& values) = 0;
};

class IDataSource {
 public:
  virtual ~IDataSource() = default;
  virtual DataTable Query(const std::u16string& sql) = 0;
  virtual std::unique_ptr<IPreparedStatement> Prepare(const std::u16string& sql) = 0;
  virtual std::vector<std::u16string> TableNames() = 0;
};

// A table or field name as delimited identifiers: each dot-separated part in double quotes (a
// quote inside doubled); parts already delimited ("..." or [...]) are kept. nullopt for a name
// that cannot be read so (an empty part, an unclosed delimiter).
std::optional<std::u16string> DelimitedName(std::u16string_view name);

}  // namespace olvix
