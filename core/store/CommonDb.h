#pragma once
// The reference database: a bare connection for one short read, made on the stack, and the restore of
// the packaged copy that an open failure puts back in place.
#include <string>
#include <string_view>

#include "core/store/CppSQLite3.h"

namespace core {

class CCommonDb : public CppSQLite3DB {
 public:
  CCommonDb() = default;
  ~CCommonDb() override;

  // Opens the reference database read-only (never creating it); when the open fails, the packaged copy
  // is first put back in place (RestoreRefDbFromUnzip), then CppSQLite3Exception is raised.
  void OpenReference(const std::string& pathUtf8);
  // The same with the reference database of the settings.
  void OpenReference();
};

// Puts `unzipDir`/m.db in place of `moduleDir`/m.db through a temporary file and a rename, so the
// target is never half written. False (logged at level 8 with the error number) when it could not.
bool RestoreRefDbFromUnzip(const std::string& unzipDir, const std::string& moduleDir);
// The same with the folders of the settings.
bool RestoreRefDbFromUnzip();

// UTF-8 <-> UTF-16 for the SQL texts and results of the reference, drug and reason tables. A malformed
// sequence becomes U+FFFD; the rest of the text is kept.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

}  // namespace core
