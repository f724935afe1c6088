#pragma once
// The check of the installation's trust anchors: the three certificates that an installation is given
// when it is set up and that the resident program reads from its program folder by these exact names.
// Without them protected requests are not sent (ViViru.der), replies cannot be checked against the
// service's CA and no new server certificate is taken (ServiceCA.der), and no package of the sync is
// installed (Publisher.der).
//
// Each anchor is read where the resident program reads it and as it reads it (DER, else PEM): the
// machine's copy (/etc/tarvenix, an administrator's for every user) wins over the program folder's;
// ViViru.der is the folder's, which the sync renews, only when it chains to the service's CA and was
// issued after the machine's. Its validity period is checked at the time of the given clock, and the
// server certificate must chain to the service's CA. Every failure is a finding of its own; the row's
// code holds them all, one bit each.
#include <array>
#include <string>
#include <vector>

#include "diagnosis/DiagSettings.h"
#include "platform/time/Clock.h"

namespace diag {

inline constexpr std::array<const char*, 3> kTrustAnchorFiles = {"ServiceCA.der", "ViViru.der",
                                                                 "Publisher.der"};

// The anchors, as indices of kTrustAnchorFiles.
enum TrustAnchor : int {
  kServiceCaAnchor = 0,
  kServerCertAnchor = 1,
  kPublisherAnchor = 2,
};

enum class AnchorProblem : int {
  kMissing = 0,           // no such file in the install folder, nor the machine's
  kNotCertificate = 1,    // unreadable, empty, or neither a DER nor a PEM certificate
  kExpired = 2,           // its validity ended before now
  kNotYetValid = 3,       // its validity begins after now
  kNotFromServiceCa = 4,  // ViViru.der does not chain to ServiceCA.der
};

struct AnchorFinding {
  TrustAnchor anchor;
  AnchorProblem problem;
  bool operator==(const AnchorFinding&) const = default;
};

// The findings about the anchors of `installFolder` and of the machine's `machineFolder` at `clock`'s
// time, in anchor order. The chain is checked only when both certificates were read, and without regard
// to time (an expired anchor is a finding of its own).
std::vector<AnchorFinding> FindTrustAnchorProblems(const std::string& installFolder,
                                                   const std::string& machineFolder,
                                                   const plat::Clock& clock);

// The row's code of a set of findings (kCheckOk for none) and the findings of a code, in anchor order.
int TrustAnchorCode(const std::vector<AnchorFinding>& findings);
std::vector<AnchorFinding> TrustAnchorFindings(int code);

// The trust row: the code of the findings about the installation's anchors.
int CheckTrustAnchors(const CDiagSettings& settings, const plat::Clock& clock);

}  // namespace diag
