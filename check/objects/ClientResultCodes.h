#pragma once
// Result codes of the error-code table that both the check and the client's other service requests
// answer, and the reply status they both act on.

namespace check {

inline constexpr int kNoMedicine = 16009;  // the prescription has no medicine to check
inline constexpr int kItemCount = 16012;   // a reply with findings carries other than one table of findings
inline constexpr int kMissingObject = 16013;     // an object argument is missing or not this server's
inline constexpr int kReasonsCancelled = 16025;  // the standard result window's reasons were cancelled
// The reply status of a service reply that carries findings.
inline constexpr char kReplyWithFindings = '2';

}  // namespace check
