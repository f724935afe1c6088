#pragma once
// The certificates an installation trusts. They are given to it when it is set up (README, "Set up"),
// never by the service or the sync:
//   "ServiceCA.der"  the service's CA: the server certificate and the signers of replies chain to it;
//   "ViViru.der"     the service's server certificate: requests are enveloped for it, replies signed by
//                    it (a newer one may arrive by the sync, accepted only when it chains to the CA);
//   "Publisher.der"  the publisher's CA or signing certificate: every downloaded package is signed by it.
// What needs a missing anchor is refused. That the anchor is missing is logged once (level 2), not at
// every request or every retry of the sync, until the file is there again.
//
// An administrator may provide them once for every user of the machine, in plat::MachineFolder()
// (/etc/tarvenix, writable by root only). Those then win over the program folder's, which the user (and
// whatever runs as the user) may write, so that a copy in the folder never widens what is trusted:
// ServiceCA.der and Publisher.der are the machine's when it has them. ViViru.der is the one the sync
// keeps current in the program folder, but only one that chains to the service's CA and is newer than
// the machine's: the service can renew its server certificate by the sync, and nothing else can replace
// the machine's.
#include <string>

#include "net/certificates/CryptoToolkit.h"
#include "platform/install/ProgramFolder.h"

namespace net {

inline constexpr const char* kServiceCaAnchor = "ServiceCA.der";
inline constexpr const char* kServiceCertAnchor = "ViViru.der";
inline constexpr const char* kPublisherAnchor = "Publisher.der";

// Reads the anchor at `path` (`name` is how the log names it). A missing file gives
// CryptoStatus::kAnchorMissing; the first time in a row it is also logged at level 2, later ones at the
// debug level.
CryptoStatus ReadTrustAnchor(const CryptoToolkit& toolkit, const std::string& path, const std::string& name,
                             Certificate& out);

// Where ServiceCA.der or Publisher.der (`name`) is read from: the machine's when it is there, else the
// one in `programFolder` (a missing file is reported at that path).
std::string TrustAnchorPath(const std::string& programFolder, const char* name,
                            const std::string& machineFolder = plat::MachineFolder());

// Where the server certificate is read from: `folderCert` (the program folder's ViViru.der, the file
// the sync installs) when the machine has none; when it has one, `folderCert` only when it chains to
// the service's CA (TrustAnchorPath) and was issued after the machine's, else the machine's.
std::string ServiceCertPath(const CryptoToolkit& toolkit, const std::string& programFolder,
                            const std::string& folderCert,
                            const std::string& machineFolder = plat::MachineFolder());

}  // namespace net
