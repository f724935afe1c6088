#pragma once
// A narrow text that several threads read and replace (the institution code of the message headers).
#include <mutex>
#include <string>
#include <string_view>

namespace core {

class CSharedTextA {
 public:
  std::string Get() const;
  void Set(std::string_view text);
  // Sets the text only when it is still empty; true when it was set.
  bool SetIfEmpty(std::string_view text);
  bool IsEmpty() const;

 private:
  mutable std::mutex m_mutex;
  std::string m_text;
};

}  // namespace core
