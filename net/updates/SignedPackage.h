#pragma once
// The check of a downloaded package before anything of it is unpacked. The package is read in place
// (nothing is written): its manifest and the manifest's signature are read into memory and checked
// (PackageManifest.h); the manifest must be for the job's component and name the version the server
// offered; and every item of the zip must be a file the manifest lists, with the SHA-256 it lists, and
// every file the manifest lists must be there, once. Folder items are allowed; links, items the
// extraction would refuse and items over the size limits are not.
#include <string>
#include <string_view>

#include "net/updates/PackageFiles.h"
#include "net/updates/PackageManifest.h"

namespace net {

class CryptoToolkit;

struct PackageCheck {
  // The sync's code of a refusal: 16014 a package without items, 16026 an item the extraction would
  // refuse or a damaged or oversized zip, 16027 anything about the signature or the manifest.
  int code = 0;
  PackageManifest manifest;
  std::string manifestText;  // the signed bytes, kept beside the files that wait for the next start
  std::string signature;
  std::string why;             // the reason of a refusal
  bool anchorMissing = false;  // Publisher.der is not there (logged already, once)
};

// True when the zip at `zipPath` is a package of `component` at `version`, signed by the publisher
// whose certificate is at `publisherPath`, and holds exactly the files its manifest lists.
bool CheckSignedPackage(const CryptoToolkit& toolkit, const std::string& zipPath,
                        const std::string& publisherPath, std::string_view component,
                        std::string_view version, PackageCheck& check, const UnzipLimits& limits = {});

}  // namespace net
