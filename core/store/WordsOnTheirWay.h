#pragma once
// The kept words that are on their way to the service (docs/prescription-life.md): the resend has handed
// one to its worker and the exchange has not ended yet. Such a word is still owed: the service may take
// it at any moment until its answer is in, so a call about the same prescription must not overtake it.
// The resend marks a word when it hands it over; the worker sets the word's event the moment the exchange
// ends (answered, refused or broken off), before it tells the resend; the resend forgets the word once it
// has taken the outcome, or when it gives the exchange up. A call waits, before it sends anything about a
// prescription, until none of its words is on its way.
//
// Process-wide and locked: the marks are made and forgotten on the user-interface thread, the events set
// on the worker's. Resident numbers are held in clear, in memory only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/threads/Event.h"

namespace core {

class WordsOnTheirWay {
 public:
  // A prescription as the billing program names it: resident number (clear), grant number.
  using Prescription = std::pair<std::string, std::string>;

  // The word kept under `key` for `prescription` is on its way; the returned event is set when its
  // exchange has ended (a manual-reset event, to hand to the request).
  static std::shared_ptr<plat::Event> Begin(const std::string& key, const Prescription& prescription);
  // The word kept under `key` is no longer on its way: its outcome is taken, or the exchange given up.
  static void Forget(const std::string& key);
  // Waits at most `timeoutMs` until no exchange of a word of any of `prescriptions` is going on. True
  // when none is (at once when none was); false when one still is after the wait.
  static bool WaitUntilNoneOf(const std::vector<Prescription>& prescriptions, int timeoutMs);
};

}  // namespace core
