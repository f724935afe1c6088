#pragma once
// The check of the installation's trust anchors: the three certificates that an installation is given
// when it is set up and that the resident program reads from its program folder by these exact names.
// Without them protected requests are not sent (ViViru.der), replies cannot be checked against the
// service's CA and no new server certificate is taken (ServiceCA.der), and no package of the sync is
// installed (Publisher.der).
#include <array>

#include "diagnosis/DiagSettings.h"

namespace diag {

inline constexpr std::array<const char*, 3> kTrustAnchorFiles = {"ServiceCA.der", "ViViru.der",
                                                                 "Publisher.der"};

// kCheckOk when each anchor is a non-empty file of the install folder, else kTrustAnchorsMissing.
int CheckTrustAnchors(const CDiagSettings& settings);

}  // namespace diag
