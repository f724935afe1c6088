#pragma once
// The certificate selection window, seen from the certificate layer. The layer finds the user's
// accredited certificates (CertFinder.h) and hands the list to the window; the user picks one and
// types its password; the window tries the password through `unlock` and, when the key does not open,
// may say so and let the user try again or pick another. The window never sees a private key.
//
// A window implementation (Qt, in the settings-dialog layer) shows, per certificate: subject, issuer,
// validity (with the expired ones marked) and where it lies (hard disk or removable disk); a password
// field; OK and Cancel. It runs modally on the user-interface thread, so automation calls can arrive
// while it is open (the layer refuses a second login meanwhile). The password it reads goes into a
// SecretString, which it wipes when done; it never stores or logs it.
//
// The layer installs one selector with CCertManager::SetSelector; tests install a fake.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "net/SecretString.h"

namespace net {

// One certificate found on a medium: "signCert.der" with "signPri.key" beside it.
struct CertCandidate {
  enum class Media {
    HardDisk,
    RemovableDisk
  };
  std::string certPath;   // full path of the certificate file (UTF-8)
  std::string keyPath;    // full path of its private-key file
  std::string subject;    // one-line subject name (UTF-8)
  std::string issuer;     // one-line issuer name
  std::string notBefore;  // "YYYY-MM-DD HH:MM:SS" UTC
  std::string notAfter;
  bool expired = false;  // outside its validity period now
  Media media = Media::HardDisk;
};

// What the window shows beside the list.
struct CertSelectorOptions {
  std::string programFolder;  // the program folder (UTF-8, ending with "/")
  std::string logoPath;       // the logo image "ruzizavi_rir.ire" of the program folder; empty when missing
  bool korean = false;        // "Kor.ini" lies in the program folder: the window speaks Korean
};

class CertSelector {
 public:
  // Tries `password` on the private key of found[index]: true when it opens and belongs to the
  // certificate. The layer keeps the opened key for the choice; the window keeps nothing.
  using Unlock = std::function<bool(size_t index, const SecretString& password)>;

  virtual ~CertSelector() = default;

  // Shows `found` (possibly empty: the window then says that no certificate was found) and waits for
  // the user. True with `chosen` set when the user confirmed a certificate whose password `unlock`
  // accepted; false when the user cancelled.
  virtual bool Choose(const std::vector<CertCandidate>& found, const CertSelectorOptions& options,
                      const Unlock& unlock, size_t& chosen) = 0;
};

}  // namespace net
