#pragma once
// Where the user's accredited certificates lie: on each medium an "NPKI" folder with one folder per
// issuing authority, each holding "USER/<certificate folder>/signCert.der" and "signPri.key". The
// media are the home folder (hard disk) and the mounted removable disks of the user.
#include <string>
#include <vector>

#include "net/certificates/CertSelector.h"

namespace net {

class CryptoToolkit;

struct CertSearchRoot {
  std::string npkiFolder;  // an "NPKI" folder (UTF-8)
  CertCandidate::Media media = CertCandidate::Media::HardDisk;
};

// $HOME/NPKI, then <mount>/NPKI for every folder under /media/$USER and /run/media/$USER.
std::vector<CertSearchRoot> DefaultCertSearchRoots();

// Every readable certificate with a key file beside it under the roots, in root order and then by
// path; `nowUnix` decides which are expired. Unreadable certificates are left out.
std::vector<CertCandidate> FindUserCertificates(const CryptoToolkit& toolkit,
                                                const std::vector<CertSearchRoot>& roots, int64_t nowUnix);

// The certificates of one folder that the user chose: an "NPKI" folder, an authority's folder, its
// "USER" folder or a certificate's own folder, whichever it is; sorted by path. The medium is a
// removable disk for folders under /media and /run/media, else the hard disk.
std::vector<CertCandidate> FindCertificatesIn(const CryptoToolkit& toolkit, const std::string& folder,
                                              int64_t nowUnix);

}  // namespace net
