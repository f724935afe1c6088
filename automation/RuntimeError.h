#pragma once
// The run-time errors that automation classes written the way Basic classes are raise to their
// callers: a code of the "control" facility (0x800A0000 + error number) inside a kException failure,
// with the Korean text that such a caller shows.
#include <cstdint>
#include <string>

#include "automation/HResult.h"

namespace automation {

enum class RuntimeErrorNumber : uint16_t {
  kInvalidCall = 5,
  kOverflow = 6,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kFileNotFound = 53,
  kPathFileAccess = 75,
  kObjectNotSet = 91,
};

constexpr HRESULT RuntimeErrorCode(RuntimeErrorNumber number) {
  return MakeHr(0x800A0000u | static_cast<uint16_t>(number));
}

// The caller's text for the error ("형식이 일치하지 않습니다." for 13).
std::u16string RuntimeErrorText(RuntimeErrorNumber number);

// Ends the running member with that error (throws the AutomationException that the dispatch
// boundary turns into kException).
[[noreturn]] void RaiseRuntimeError(RuntimeErrorNumber number);

}  // namespace automation
