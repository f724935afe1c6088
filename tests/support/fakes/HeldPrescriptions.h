#pragma once
// The service as a prescription's life meets it (docs/prescription-life.md): installed on a fake
// service's script, it answers the check ("N0100"), reason ("N0300"), resend ("N0400"), cancellation
// ("N0500") and renumbering ("N1200") messages and the keep-alive as the service would, and keeps what
// it holds for each prescription (resident number, grant number): nothing, a version (the drugs of the
// last check, reasons or resend it took), or a cancellation. A cancellation of a prescription it holds no
// version of is refused with the service's 53002; a renumbering moves whatever it holds under the old
// number to the new one. Down, it answers every message with status '3' (unavailable) and takes
// nothing.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fakes/FakeService.h"

namespace tvxtest {

class HeldPrescriptions {
 public:
  struct Held {
    enum class Kind {
      Nothing,
      Version,
      Cancelled
    };
    Kind kind = Kind::Nothing;
    std::vector<std::string> drugs;  // a version's drug codes, in the order sent
    bool operator==(const Held&) const = default;
    std::string Describe() const;
  };
  using Prescription = std::pair<std::string, std::string>;  // resident number, grant number

  // Answers on `script` from now on (its earlier answers for these message codes are replaced).
  explicit HeldPrescriptions(FakeScript& script);

  void SetDown(bool down);
  bool Down() const;
  // The next word of a resend ("N0400" or "N0500") that arrives, about `of` when given, is taken
  // `lagMs` late, as over a slow link or by a busy service: it is held that long, then taken and
  // answered. 0 disarms it.
  void LagNextWord(int lagMs, const Prescription& of = {});
  // Whether the word to be taken late has arrived (it is being held, or was taken since), and whether
  // it has been taken.
  bool LaggedWordArrived() const;
  bool LaggedWordTaken() const;
  // The next message of a call ("N0100", "N0500" or "N1200") is taken at once and answered `lagMs`
  // late, so the call is under way meanwhile. 0 disarms it.
  void LagNextAnswer(int lagMs);
  // Whether that message has been taken (its answer is held, or was sent since).
  bool LaggedAnswerTaken() const;
  // What the service holds now, for every prescription it ever heard of.
  std::map<Prescription, Held> All() const;
  // Forgets everything held.
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace tvxtest
