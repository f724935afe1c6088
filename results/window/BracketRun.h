#pragma once
// The marked part of a finding's message: the server puts the kind of finding in brackets ("[병용금기]
// ..."), which the result grid shows bold and red before the rest. Server text is never markup: the
// parts are returned as plain text and the grid's delegate paints them.
#include <string>
#include <string_view>

namespace results {

struct BracketRun {
  bool marked = false;     // false: the message is shown as it is
  std::u16string bracket;  // the text from the first "[" through the first "]" after it
  std::u16string rest;     // the text after that "]"
};

// The parts of a message that holds a "[" and a later "]". The text before the first "[" is not
// shown. A message without both (or with its only "]" before the first "[") stays plain.
BracketRun SplitBracketRun(std::u16string_view message);

}  // namespace results
