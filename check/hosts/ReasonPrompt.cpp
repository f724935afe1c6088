/*
 * Keeps the installed reason prompt in an atomic pointer that stays null until one is set.
 */
#include "check/hosts/ReasonPrompt.h"

#include <atomic>

namespace check {

namespace {
std::atomic<ReasonPrompt*> g_prompt{nullptr};
}  // namespace

void SetReasonPrompt(ReasonPrompt* prompt) {
  g_prompt = prompt;
}

ReasonPrompt* GetReasonPrompt() {
  return g_prompt.load();
}

}  // namespace check
