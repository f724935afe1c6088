#pragma once
// What a failed call tells its caller besides the result code: the stand-in for EXCEPINFO plus the
// index of the argument that could not be used.
#include <cstdint>
#include <exception>
#include <string>

#include "automation/HResult.h"

namespace automation {

struct ErrorInfo {
  HRESULT scode = kOk;         // the code inside a kException failure
  std::u16string source;       // who raised it (class or member name)
  std::u16string description;  // text for the caller
  int32_t argIndex = -1;       // argument (0 = first) that failed to convert, -1 when none
};

// Thrown by a member to end its call with an automation error that carries its own code and text:
// the dispatch boundary turns it into kException with this code and text.
class AutomationException : public std::exception {
 public:
  AutomationException(HRESULT scode, std::u16string description);
  HRESULT scode() const { return m_scode; }
  const std::u16string& description() const { return m_description; }
  const char* what() const noexcept override { return m_utf8.c_str(); }

 private:
  HRESULT m_scode;
  std::u16string m_description;
  std::string m_utf8;
};

}  // namespace automation
