#pragma once
// A billing program checks the sample prescription (tests/check/SampleHeader.h) through the bus: a
// session on the running program's bus makes a client, a prescription and a result set, fills the
// sample and calls Check; what it answered is read back.
#include <functional>
#include <string>

#include "tests/support/programs/RunningTarvenix.h"

namespace tvxtest {

struct SampleCheckAnswer {
  int code = -1;            // Check's answer; -1 when the call did not answer
  bool savedLocal = false;  // the client's SavedLocal after it
  int count = -1;           // the result set's Totalcnt, after an answered call
  std::u16string message;   // the first result's Message, after an answered call
};

// The check, bounded by `boundMs`: false when it did not end in time (after `unblock`, which must end
// the call, by stopping the program). With `issuer`, the prescription is issued by that institution
// instead of the sample's test institution.
bool CheckSampleThroughBus(RunningTarvenix& program, int boundMs, const std::function<void()>& unblock,
                           SampleCheckAnswer& answer, const std::u16string& issuer = {});

}  // namespace tvxtest
