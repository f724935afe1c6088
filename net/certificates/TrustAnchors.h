#pragma once
// The certificates an installation trusts. They are given to it when it is set up (README, "Set up"),
// never by the service or the sync:
//   "ServiceCA.der"  the service's CA: the server certificate and the signers of replies chain to it;
//   "ViViru.der"     the service's server certificate: requests are enveloped for it, replies signed by
//                    it (a newer one may arrive by the sync, accepted only when it chains to the CA);
//   "Publisher.der"  the publisher's CA or signing certificate: every downloaded package is signed by it.
// What needs a missing anchor is refused. That the anchor is missing is logged once (level 2), not at
// every request or every retry of the sync, until the file is there again.
#include <string>

#include "net/certificates/CryptoToolkit.h"

namespace net {

inline constexpr const char* kServiceCaAnchor = "ServiceCA.der";
inline constexpr const char* kServiceCertAnchor = "ViViru.der";
inline constexpr const char* kPublisherAnchor = "Publisher.der";

// Reads the anchor at `path` (`name` is how the log names it). A missing file gives
// CryptoStatus::kAnchorMissing; the first time in a row it is also logged at level 2, later ones at the
// debug level.
CryptoStatus ReadTrustAnchor(const CryptoToolkit& toolkit, const std::string& path, const std::string& name,
                             Certificate& out);

}  // namespace net
