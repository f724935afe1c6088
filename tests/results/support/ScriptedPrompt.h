#pragma once
// The reason prompt of the result tests: answers the meaningless-text question from a queue (then
// "closed without an answer") and records every text it was asked about.
#include <deque>
#include <string>
#include <vector>

#include "check/hosts/ReasonPrompt.h"

namespace resultstest {

class ScriptedPrompt : public check::ReasonPrompt {
 public:
  int Ask(const std::u16string& text) override {
    asked.push_back(text);
    if (answers.empty())
      return 0;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<int> answers;
  std::vector<std::u16string> asked;
};

}  // namespace resultstest
