/*
 * Holds one process-wide sink behind a mutex; LogAutomationError sends each message to it, or to
 * standard error while none is set.
 */
#include "automation/ErrorLog.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text/Text.h"

namespace automation {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

ErrorLogSink& Sink() {
  static ErrorLogSink sink;
  return sink;
}

}  // namespace

ErrorLogSink SetErrorLogSink(ErrorLogSink sink) {
  std::lock_guard lock(SinkMutex());
  ErrorLogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

void LogAutomationError(std::u16string_view message, std::u16string_view source) {
  ErrorLogSink sink;
  {
    std::lock_guard lock(SinkMutex());
    // The sink is copied under the lock and called outside it, so a sink may itself call
    // SetErrorLogSink without deadlock.
    sink = Sink();
  }
  if (sink) {
    sink(kErrorLogLevel, message, source);
    return;
  }
  std::fprintf(stderr, "automation: %s:%s\n", plat::Utf16ToUtf8(message).c_str(),
               plat::Utf16ToUtf8(source).c_str());
}

}  // namespace automation
