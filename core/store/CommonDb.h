#pragma once
// The reference database: a bare connection for one short read, made on the stack.
#include <string>
#include <string_view>

#include "core/store/CppSQLite3.h"

namespace core {

class CCommonDb : public CppSQLite3DB {
 public:
  CCommonDb() = default;
  ~CCommonDb() override;

  // Opens the reference database read-only (never creating it); CppSQLite3Exception when it cannot be
  // opened. Nothing is put in place of a missing or broken one: only the sync installs the reference
  // database, from a package the publisher signed, so its callers answer the reference-data error
  // until then.
  void OpenReference(const std::string& pathUtf8);
  // The same with the reference database of the settings.
  void OpenReference();
};

// UTF-8 <-> UTF-16 for the SQL texts and results of the reference, drug and reason tables. A malformed
// sequence becomes U+FFFD; the rest of the text is kept.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

}  // namespace core
