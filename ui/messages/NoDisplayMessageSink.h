#pragma once
// The messages of a program whose windows nobody can see (it runs without a display): no dialog or box
// opens, since its modal loop would wait for ever for a user who cannot see it. Each one is written to
// the log with its text (and to standard error, which is where the text goes while the log is not open
// yet, early in the start) and answers at once: a system box with its default button.
#include "ui/messages/MessageSink.h"

namespace ui {

class NoDisplayMessageSink : public MessageSink {
 public:
  void ShowCommonMessage(const std::u16string& text) override;
  int ShowMessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags) override;
};

}  // namespace ui
