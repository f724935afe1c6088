#pragma once
// One prescription's life as "tarvenix.db" keeps it: what the service is still owed for it, and the
// events that change that (docs/prescription-life.md, whose names these are). The rule they keep: the
// service ends with exactly the billing program's last word about the prescription that was answered 0.
//
// Each event is one write transaction of the store, after the pending notes (WithdrawnChecks.h); when
// another process holds the store past the wait of a call (CDurDb::CallWaitMs), the event is noted
// instead, except a version to keep, which then is not kept at all. Everything runs on the calling
// thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/CancelFields.h"
#include "core/records/CheckRequestHeader.h"
#include "core/records/DurTableDef.h"
#include "core/records/MedicineRecords.h"
#include "core/store/DurSql.h"
#include "core/store/OwedWords.h"
#include "core/store/WordsOnTheirWay.h"

namespace core {

class PrescriptionLife {
 public:
  // How an event was taken.
  enum class Taken {
    Applied,  // by the store
    Noted,    // by the notes: the store's next writer applies it
    Failed    // not at all (logged); nothing changed
  };

  // The prescription of a resident number (in clear) and a grant number.
  PrescriptionLife(std::string juminNo, std::string grantNo);

  // Before a message about the prescription (and about `otherGrantNo`, a renumbering's new number) goes
  // to the service, with nothing sent yet: whether the program knows what the prescription still owes,
  // so that whatever the service answers can be taken (docs/prescription-life.md, "The principle").
  // 0 when it does: `telling` then marks the call's message as on its way until the call has taken its
  // answer (or ends), so no resend of any program on the folder hands a kept word of it meanwhile.
  // 12006 when a kept word of it that a resend handed (in this program, another program on the folder,
  // or a run that ended) is still on its way after `waitMs`; 11003 when it cannot be known: words may
  // be kept that the resident number key cannot name now (the key file missing, cut or unreadable, and
  // the store holding words or unreadable), or the record of what is on its way cannot be used.
  // Logged; the call then answers that code and sends nothing.
  int BeforeTelling(int waitMs, WordsOnTheirWay::Telling& telling,
                    const std::string& otherGrantNo = {}) const;
  // The resend's counterpart, before it hands the word kept under `key` for the prescription to its
  // worker, an exchange bounded by `boundMs`: the word, marked as on its way, for the worker to tell
  // when the service has answered it; nothing (logged) when it must not go now (something about the
  // prescription is on its way, or that cannot be known or recorded).
  std::shared_ptr<WordsOnTheirWay::Word> BeforeHanding(const std::string& key, int boundMs) const;
  // Kept: the check (header, medicines, DUR_RESULT rows filled by the caller) becomes the owed word,
  // replacing the one owed, in one transaction; the header gets its store key, and PAT_SERIAL "1" when
  // nothing was owed. Applied or Failed, never noted.
  Taken Kept(C점검일반& header, const std::vector<CMediUnit*>& medicines, std::vector<CDurRow>& resultRows,
             const UnsentFailure& failure);
  // Reached: a word of the prescription reached the service, so nothing older may follow it.
  // `before`: what was owed (nothing when noted without knowing).
  Taken Reached(std::optional<OwedWord>& before);
  // CancelKept: when a word is owed, the cancellation replaces it. `before`: what was owed; Settled
  // means that nothing changed.
  Taken CancelKept(const CancelFields& cancel, std::optional<OwedWord>& before);
  // Renumbered: what the prescription owes is owed under `newGrantNo` from now on (replacing what
  // that number owed); the old number owes nothing.
  Taken Renumbered(const std::string& newGrantNo);
  // Sent: the word kept under `prscKey` was sent by the resend and goes; a word kept since under
  // another key stays.
  static Taken Sent(const std::string& prscKey);
  // Applies the pending notes, as every writer does first; false (logged) when the store cannot be
  // changed now.
  static bool ApplyPendingNotes();

 private:
  std::string m_juminNo;
  std::string m_grantNo;
};

}  // namespace core
