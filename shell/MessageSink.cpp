#include "shell/MessageSink.h"

#include <atomic>

#include "shell/QtMessageSink.h"

namespace shell {

namespace {
// Atomic, so one thread can install a sink while others read it without a lock.
std::atomic<MessageSink*> g_installed{nullptr};
}  // namespace

void SetMessageSink(MessageSink* sink) {
  g_installed.store(sink);
}

MessageSink& Messages() {
  if (MessageSink* sink = g_installed.load())
    return *sink;
  // Built on first use, and only when no sink has been installed at that moment.
  static QtMessageSink windows;
  return windows;
}

void ShowCommonMessage(const std::u16string& text) {
  Messages().ShowCommonMessage(text);
}

int ShowMessageBox(const std::u16string& text, unsigned flags) {
  return Messages().ShowMessageBox(text, kProgramTitle, flags);
}

}  // namespace shell
