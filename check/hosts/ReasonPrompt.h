#pragma once
// The question the result set asks when a typed reason text looks meaningless: a modal confirmation
// box with the caller's text on its first line, the fixed question "수정하시겠습니까?" on its second and
// the buttons "수   정" and "전   송". The result windows install the box at start-up; tests install
// fakes. While none is installed the question counts as closed without an answer.
#include <string>

namespace check {

class ReasonPrompt {
 public:
  enum Answer : int {
    kEdit = 1,  // "수   정": the user wants to change the text
    kSend = 2,  // "전   송": the text goes as it is
  };

  virtual ~ReasonPrompt() = default;
  // Shows `text` and returns the answer; any other value means the box was closed otherwise. Runs a
  // modal loop, so other calls may arrive before it returns.
  virtual int Ask(const std::u16string& text) = 0;
};

void SetReasonPrompt(ReasonPrompt* prompt);
ReasonPrompt* GetReasonPrompt();

}  // namespace check
