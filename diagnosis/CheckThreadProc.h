#pragma once
// One diagnosis: the seven rows in order, each reported as soon as its check ends. Runs on the
// diagnosis thread over its own copy of the settings.
#include <atomic>

#include "diagnosis/Checks.h"
#include "diagnosis/DiagSettings.h"
#include "platform/time/Clock.h"

namespace diag {

// The number of newest log files the error row scans.
inline constexpr int kDiagnosisLogFiles = 3;

class DiagnosisSink {
 public:
  virtual ~DiagnosisSink() = default;
  virtual void RowDone(int row, int code) = 0;
  // A connect row's host is digits and dots but no valid address.
  virtual void InvalidHost(int row) = 0;
};

// Runs rows 0 to 5: the two setting checks (0 and 1 without a check while the broker is used), the two
// connect checks, the log scan and the trust anchors (their validity at `clock`'s time). Stops before
// the next row once `cancelled` is set.
void CheckThreadProc(const CDiagSettings& settings, const ServiceHosts& hosts, Connector& connector,
                     const plat::Clock& clock, DiagnosisSink& sink, const std::atomic<bool>& cancelled);

}  // namespace diag
