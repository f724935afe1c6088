/*
 * Models what the service holds per prescription. Every registered message code goes through
 * State::Answer. Answer may hold a resend for a set time, then applies the message to the map in
 * Take, and may mark the reply to be sent late. One mutex guards the map, the down flag and both
 * lag arrangements, so tests can arm lags and read results from their own thread.
 */
#include "tests/support/fakes/HeldPrescriptions.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace tvxtest {

namespace {

// Where the fields are, as the protocol has them: the 41 header fields of a check, the 12 of a medicine
// line, the 8 of a cancellation and the 5 of a renumbering.
constexpr size_t kHeaderJumin = 1;
constexpr size_t kHeaderGrant = 9;
constexpr size_t kMedicineCode = 3;
constexpr size_t kCancelJumin = 1;
constexpr size_t kCancelGrant = 4;
constexpr size_t kRenumberJumin = 0;
constexpr size_t kRenumberGrant = 3;
constexpr size_t kRenumberNewGrant = 4;

// Field `i` of the first row of table `t`; empty when the message has none.
std::string Field(const ReceivedMessage& m, size_t t, size_t i) {
  // A missing table, an empty table or a short row gives an empty string, so a malformed message
  // is filed under an empty key.
  if (m.tables.size() <= t || m.tables[t].empty() || m.tables[t][0].size() <= i)
    return {};
  return m.tables[t][0][i];
}

}  // namespace

struct HeldPrescriptions::State {
  mutable std::mutex mutex;
  bool down = false;
  std::map<Prescription, Held> held;
  int lagMs = 0;
  Prescription lagOf;
  bool lagArrived = false;
  bool lagTaken = false;
  int answerLagMs = 0;
  bool answerLagTaken = false;

  // Holds a resend's word that is to be taken late, on its own connection's thread.
  // Whether it was held.
  bool LagIfArmed(const ReceivedMessage& m) {
    if (m.msgCode != "N0400" && m.msgCode != "N0500")
      return false;
    int lag = 0;
    {
      std::lock_guard lock(mutex);
      const Prescription about = m.msgCode == "N0400"
                                     ? Prescription{Field(m, 0, kHeaderJumin), Field(m, 0, kHeaderGrant)}
                                     : Prescription{Field(m, 0, kCancelJumin), Field(m, 0, kCancelGrant)};
      // One word is held per arming, and an empty resident number in lagOf matches any
      // prescription.
      if (lagMs <= 0 || lagArrived || (!lagOf.first.empty() && about != lagOf))
        return false;
      lag = lagMs;
      lagArrived = true;
    }
    // Sleeping outside the lock lets other connections and the test's queries go on meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(lag));
    return true;
  }

  Reply Answer(const ReceivedMessage& m) {
    // Take locks the non-recursive mutex itself, so Answer locks only afterwards; lagTaken thus
    // turns true only once the held word has been applied.
    const bool lagged = LagIfArmed(m);
    Reply reply = Take(m);
    std::lock_guard lock(mutex);
    if (lagged)
      lagTaken = true;
    // Only the first matching call after arming is delayed, through the reply's delayMs; the
    // message itself is already applied by then.
    if (answerLagMs > 0 && !answerLagTaken &&
        (m.msgCode == "N0100" || m.msgCode == "N0500" || m.msgCode == "N1200")) {
      reply.delayMs = answerLagMs;
      answerLagTaken = true;
    }
    return reply;
  }

  Reply Take(const ReceivedMessage& m) {
    std::lock_guard lock(mutex);
    if (down)
      return Reply::Status('3');
    if (m.msgCode == "N0100" || m.msgCode == "N0300" || m.msgCode == "N0400") {
      Held version{Held::Kind::Version, {}};
      if (m.tables.size() > 1) {
        for (const auto& row : m.tables[1])
          version.drugs.push_back(row.size() > kMedicineCode ? row[kMedicineCode] : std::string());
      }
      held[{Field(m, 0, kHeaderJumin), Field(m, 0, kHeaderGrant)}] = version;
      return Reply::Status('0');
    }
    if (m.msgCode == "N0500") {
      // operator[] inserts a Nothing entry for an unknown prescription, so a refused cancellation
      // still shows in All().
      Held& h = held[{Field(m, 0, kCancelJumin), Field(m, 0, kCancelGrant)}];
      if (h.kind != Held::Kind::Version)
        return Reply::Failure("53002", "no such prescription");
      h = {Held::Kind::Cancelled, {}};
      return Reply::Status('0');
    }
    if (m.msgCode == "N1200") {
      const std::string jumin = Field(m, 0, kRenumberJumin);
      // Map references survive insertion, so `from` stays valid: renumbering grant 7 to 8 copies
      // 7's entry to 8, then resets 7 to Nothing.
      Held& from = held[{jumin, Field(m, 0, kRenumberGrant)}];
      held[{jumin, Field(m, 0, kRenumberNewGrant)}] = from;
      from = Held();
      return Reply::Status('0');
    }
    // The keep-alive N1100 lands here: it is accepted with '0' and nothing held changes.
    return Reply::Status('0');
  }
};

std::string HeldPrescriptions::Held::Describe() const {
  switch (kind) {
    case Kind::Nothing:
      return "nothing";
    case Kind::Cancelled:
      return "cancelled";
    case Kind::Version:
      break;
  }
  // Drugs A and B give "version A B", and no drugs give "version".
  std::string text = "version";
  for (const auto& drug : drugs)
    text += " " + drug;
  return text;
}

HeldPrescriptions::HeldPrescriptions(FakeScript& script) : m_state(std::make_shared<State>()) {
  for (const char* code : {"N0100", "N0300", "N0400", "N0500", "N1200", "N1100"})
    script.OnEach(code, [state = m_state](const ReceivedMessage& m) { return state->Answer(m); });
}

void HeldPrescriptions::LagNextWord(int lagMs, const Prescription& of) {
  std::lock_guard lock(m_state->mutex);
  m_state->lagMs = lagMs;
  m_state->lagOf = of;
  m_state->lagArrived = false;
  m_state->lagTaken = false;
}

bool HeldPrescriptions::LaggedWordTaken() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->lagTaken;
}

void HeldPrescriptions::LagNextAnswer(int lagMs) {
  std::lock_guard lock(m_state->mutex);
  m_state->answerLagMs = lagMs;
  m_state->answerLagTaken = false;
}

bool HeldPrescriptions::LaggedAnswerTaken() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->answerLagTaken;
}

bool HeldPrescriptions::LaggedWordArrived() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->lagArrived;
}

void HeldPrescriptions::SetDown(bool down) {
  std::lock_guard lock(m_state->mutex);
  m_state->down = down;
}

bool HeldPrescriptions::Down() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->down;
}

std::map<HeldPrescriptions::Prescription, HeldPrescriptions::Held> HeldPrescriptions::All() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->held;
}

void HeldPrescriptions::Clear() {
  std::lock_guard lock(m_state->mutex);
  m_state->held.clear();
}

}  // namespace tvxtest
