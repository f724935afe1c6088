/*
 * Runs all kCheckRows diagnosis rows in order, mapping each row number to its check and passing
 * each code to the sink as soon as that row ends. Row 6, the default case, checks the unsent
 * notes. The cancel flag is read before and after every check, so a cancel stops the run without a
 * verdict for the row in progress.
 */
#include "diagnosis/CheckThreadProc.h"

#include "diagnosis/CheckMessages.h"
#include "diagnosis/ErrorLog.h"
#include "diagnosis/TrustAnchorCheck.h"
#include "diagnosis/UnsentNotesCheck.h"

namespace diag {
namespace {

int RunRow(int row, const CDiagSettings& s, const ServiceHosts& hosts, Connector& connector,
           const plat::Clock& clock, const InvalidHostFn& invalidHost) {
  switch (row) {
    case 0:
      // While the broker is used, the two setting rows report success without looking at host or
      // port.
      return s.UseBroker() ? kCheckOk : CheckDurServerSetting(s, hosts);
    case 1:
      return s.UseBroker() ? kCheckOk : CheckSyncServerSetting(s, hosts);
    case 2:
      return CheckDurServerConnect(s, hosts, connector, invalidHost);
    case 3:
      return CheckSyncServerConnect(s, hosts, connector, invalidHost);
    case kErrorLogRow:
      return ReadErrorLog(s.InstallFolder(), kDiagnosisLogFiles).empty() ? kCheckOk : kRecentErrors;
    case kTrustAnchorRow:
      return CheckTrustAnchors(s, clock);
    default:
      return CheckUnsentNotes(s);
  }
}

}  // namespace

void CheckThreadProc(const CDiagSettings& s, const ServiceHosts& hosts, Connector& connector,
                     const plat::Clock& clock, DiagnosisSink& sink, const std::atomic<bool>& cancelled) {
  for (int row = 0; row < kCheckRows; ++row) {
    if (cancelled.load())
      return;
    // The callback captures the row, so an invalid host is reported against the connect row whose
    // check found it.
    const int code = RunRow(row, s, hosts, connector, clock, [&sink, row] { sink.InvalidHost(row); });
    if (cancelled.load())
      return;  // a connect ended by the cancel is no verdict
    sink.RowDone(row, code);
  }
}

}  // namespace diag
