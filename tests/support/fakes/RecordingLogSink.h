#pragma once
// The log window stand-in for tests: keeps every entry the logger hands it.
#include <mutex>
#include <vector>

#include "core/logs/LogSink.h"

namespace tvxtest {

class RecordingSink : public core::ILogSink {
 public:
  void Post(core::SLogEntry entry) override {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }
  std::mutex mutex;
  std::vector<core::SLogEntry> entries;
};

}  // namespace tvxtest
