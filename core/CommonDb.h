#pragma once
// A bare connection for one short read of the reference database, made on the stack.
#include <string>
#include <string_view>

#include "core/CppSQLite3.h"

namespace core {

class CCommonDb : public CppSQLite3DB {
 public:
  CCommonDb() = default;
  ~CCommonDb() override;

  // Opens the reference database of the settings read-only (restoring the packaged copy when the
  // open fails); raises CppSQLite3Exception on failure.
  void OpenReference();
};

// UTF-8 <-> UTF-16 for the SQL texts and results of the reference, drug and reason tables. A malformed
// sequence becomes U+FFFD; the rest of the text is kept.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

}  // namespace core
