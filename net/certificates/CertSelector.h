#pragma once
// The certificate selection window, seen from the certificate layer. The layer finds the user's
// accredited certificates (CertFinder.h) and hands the list to the window; the user picks one and
// types its password; the window tries the password through `unlock` and, when the key does not open,
// may say so and let the user try again or pick another. The window never sees a private key.
//
// A window implementation (Qt, in the settings-dialog layer) shows, per certificate: subject, issuer,
// purpose, validity (with the expired ones marked, and refused) and where it lies (hard disk or
// removable disk); a password field; OK and Cancel. It runs modally on the user-interface thread, so
// automation calls can arrive while it is open (the layer refuses a second login meanwhile). The
// password it reads goes into a SecretString, which it wipes when done; it never stores or logs it.
//
// Two modes: a login (the user types the password and the window confirms only what `unlock`
// accepted) and a choice only (the certificate of the automatic login: no password is asked here; the
// settings window checks the password typed there).
//
// The layer installs one selector with CCertManager::SetSelector; tests install a fake.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/certificates/SecretString.h"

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
  bool expired = false;      // outside its validity period now
  bool notYetValid = false;  // of those, one whose period has not begun (the computer's clock may be behind)
  Media media = Media::HardDisk;
  // For the list and the details view.
  std::string commonName;             // the subject's CN
  std::string issuerName;             // the issuer's O (its CN when it has no O)
  std::string serial;                 // upper-case hex
  uint32_t keyUsage = 0;              // Certificate::KeyUsage bits (the certificate's purpose)
  std::vector<std::string> policies;  // certificate policy identifiers
};

// What the window shows beside the list.
struct CertSelectorOptions {
  std::string programFolder;  // the program folder (UTF-8, ending with "/")
  std::string logoPath;       // the logo image "ruzizavi_rir.ire" of the program folder; empty when missing
  bool korean = false;        // "Kor.ini" lies in the program folder: the window speaks Korean
  enum class Mode {
    Login,      // the password opens the key before the window closes
    ChooseOnly  // a certificate is picked; no password
  };
  Mode mode = Mode::Login;
  // Reads the certificates of a folder the user browsed to (an "NPKI" folder, an authority's folder,
  // its "USER" folder or one certificate's own folder) and appends them to the list that `unlock` and
  // `chosen` count in; returns the ones appended, in order, for the window to append to its own list.
  // Empty when the folder holds none. Null: the window offers no browsing.
  std::function<std::vector<CertCandidate>(const std::string& folder)> browse;
};

class CertSelector {
 public:
  // Tries `password` on the private key of found[index]: true when it opens and belongs to the
  // certificate. The layer keeps the opened key for the choice; the window keeps nothing.
  using Unlock = std::function<bool(size_t index, const SecretString& password)>;

  virtual ~CertSelector() = default;

  // Shows `found` (possibly empty: the window then says that no certificate was found) and waits for
  // the user. True with `chosen` set when the user confirmed a certificate whose password `unlock`
  // accepted (in the choice-only mode: a certificate that has not expired); false when the user
  // cancelled. `chosen` may count certificates that `options.browse` appended.
  virtual bool Choose(const std::vector<CertCandidate>& found, const CertSelectorOptions& options,
                      const Unlock& unlock, size_t& chosen) = 0;
};

}  // namespace net
