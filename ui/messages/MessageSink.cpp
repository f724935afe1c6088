/*
 * Maps message-box flags to button ids and sends every message through one process-wide sink. That
 * sink is either the installed one, held in an atomic pointer, or a default that shows Qt windows
 * and is made on first use.
 */
#include "ui/messages/MessageSink.h"

#include <atomic>

#include "ui/messages/QtMessageSink.h"

namespace ui {

namespace {
std::atomic<MessageSink*> g_installed{nullptr};
}  // namespace

std::vector<int> ButtonIdsOf(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int DefaultButtonOf(unsigned flags) {
  const std::vector<int> ids = ButtonIdsOf(flags);
  // The default-button bits count from 0: MB_DEFBUTTON2 (0x100) gives index 1, so MB_YESNOCANCEL |
  // MB_DEFBUTTON2 answers IDNO. An index past the set, such as MB_YESNO with MB_DEFBUTTON3, falls
  // back to the first button.
  const size_t index = (flags & MB_DEFMASK) >> 8;
  return index < ids.size() ? ids[index] : ids.front();
}

void SetMessageSink(MessageSink* sink) {
  g_installed.store(sink);
}

MessageSink& Messages() {
  if (MessageSink* sink = g_installed.load())
    return *sink;
  static QtMessageSink windows;
  return windows;
}

void ShowCommonMessage(const std::u16string& text) {
  Messages().ShowCommonMessage(text);
}

int ShowMessageBox(const std::u16string& text, unsigned flags) {
  return Messages().ShowMessageBox(text, kProgramTitle, flags);
}

}  // namespace ui
