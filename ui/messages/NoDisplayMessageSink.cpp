/*
 * Answers messages without any window. Each message becomes one line in the log and on standard
 * error. A system box returns its default button at once, and its line names that button.
 */
#include "ui/messages/NoDisplayMessageSink.h"

#include <cstdio>
#include <string>

#include "core/logs/DurLogger.h"
#include "platform/text/Text.h"

namespace ui {

namespace {

void Record(const std::u16string& text, const std::string& answer) {
  std::string line = "[MSG] " + plat::Utf16ToUtf8(text) + " (no display: not shown";
  // The message dialog answers nothing, so its line ends "not shown)". A box adds the name of its
  // button, for example "answered Yes)".
  line += answer.empty() ? ")" : ", answered " + answer + ")";
  // Line breaks become spaces, so every message stays on one log line.
  for (char& c : line)
    if (c == '\r' || c == '\n')
      c = ' ';
  core::g_durLogger.Log(line, nullptr, core::LOG_INFO);
  std::fprintf(stderr, "tarvenix: %s\n", line.c_str());
}

const char* ButtonName(int id) {
  switch (id) {
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "OK";
  }
}

}  // namespace

void NoDisplayMessageSink::ShowCommonMessage(const std::u16string& text) {
  Record(text, {});
}

int NoDisplayMessageSink::ShowMessageBox(const std::u16string& text, const std::u16string&, unsigned flags) {
  const int answer = DefaultButtonOf(flags);
  Record(text, ButtonName(answer));
  return answer;
}

}  // namespace ui
