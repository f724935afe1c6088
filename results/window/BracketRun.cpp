/*
 * Splits a message at its first "[" and the first "]" after it; for "a]b[c]d" the bracket is
 * "[c]", the rest "d", and the leading "a]b" is dropped.
 */
#include "results/window/BracketRun.h"

namespace results {

BracketRun SplitBracketRun(std::u16string_view message) {
  BracketRun run;
  const size_t open = message.find(u'[');
  if (open == std::u16string_view::npos)
    return run;
  const size_t close = message.find(u']', open);
  if (close == std::u16string_view::npos)
    return run;
  run.marked = true;
  run.bracket = std::u16string(message.substr(open, close - open + 1));
  run.rest = std::u16string(message.substr(close + 1));
  return run;
}

}  // namespace results
