#pragma once
// A MessageSink for tests: it shows nothing, records every message dialog and system box in order, and
// answers the boxes from a queue of button ids (then from `defaultAnswer`). `onShow` runs inside each
// call, as a modal loop would run the program's other work while the user reads (for re-entry tests).
// Install it for a scope with ScopedMessageSink.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/messages/MessageSink.h"

namespace tvxtest {

class RecordingMessageSink : public ui::MessageSink {
 public:
  struct Shown {
    bool common = false;  // the message dialog; else a system box
    std::u16string text;
    std::u16string caption;
    unsigned flags = 0;
    int answer = 0;  // the id the box answered (0 for the message dialog)
  };

  void ShowCommonMessage(const std::u16string& text) override {
    shown.push_back({true, text, ui::kCommonMessageCaption, 0, 0});
    if (onShow)
      onShow(shown.back());
  }

  int ShowMessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags) override {
    int answer = defaultAnswer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    shown.push_back({false, text, caption, flags, answer});
    if (onShow)
      onShow(shown.back());
    return answer;
  }

  // The texts shown, in order (dialogs and boxes alike).
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> texts;
    for (const Shown& s : shown)
      texts.push_back(s.text);
    return texts;
  }

  std::vector<Shown> shown;
  std::deque<int> answers;
  int defaultAnswer = ui::IDOK;
  std::function<void(const Shown&)> onShow;
};

// Installs a sink for the lifetime of the guard and restores the default afterwards.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(ui::MessageSink& sink) { ui::SetMessageSink(&sink); }
  ~ScopedMessageSink() { ui::SetMessageSink(nullptr); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;
};

}  // namespace tvxtest
