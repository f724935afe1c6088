/*
 * Finds certificate candidates by walking NPKI trees: each root's authority folders, their USER
 * folders, and in each of those the certificate folders that hold both signCert.der and
 * signPri.key. Every folder listing is sorted, so results come in a stable path order. Filesystem
 * errors are taken through error_code, so a missing or unreadable folder simply adds nothing. A
 * candidate's fields come from the toolkit's parsed certificate, with its validity judged at the
 * caller's time. FindCertificatesIn works out which level of the tree a chosen folder is and reads
 * from there.
 */
#include "net/certificates/CertFinder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "net/certificates/CryptoToolkit.h"

namespace net {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCertFileName = "signCert.der";
constexpr const char* kKeyFileName = "signPri.key";

std::vector<fs::path> SortedFolders(const fs::path& parent) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A failed open or a failed step ends the walk with whatever was listed so far; a missing parent
  // gives an empty list.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read counts as not a folder.
    if (it->is_directory(typeError))
      out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The candidate for one certificate folder, when it holds a readable certificate and a key file.
bool ReadCandidate(const CryptoToolkit& toolkit, const fs::path& folder, CertCandidate::Media media,
                   int64_t nowUnix, CertCandidate& c) {
  const fs::path certPath = folder / kCertFileName;
  const fs::path keyPath = folder / kKeyFileName;
  std::error_code ec;
  // Both files must be regular files; a folder with a certificate but no key file is skipped
  // without reading the certificate.
  if (!fs::is_regular_file(certPath, ec) || !fs::is_regular_file(keyPath, ec))
    return false;
  Certificate cert;
  if (!toolkit.ReadCert(certPath.string(), cert).ok())
    return false;
  c.certPath = certPath.string();
  c.keyPath = keyPath.string();
  c.subject = cert.Subject();
  c.issuer = cert.Issuer();
  c.notBefore = cert.NotBefore();
  c.notAfter = cert.NotAfter();
  // Expired means not valid at `nowUnix`, so a certificate that is not valid yet has both
  // `expired` and `notYetValid` set.
  c.expired = !cert.IsValidAt(nowUnix);
  c.notYetValid = cert.IsNotYetValidAt(nowUnix);
  c.media = media;
  c.commonName = cert.SubjectField("CN");
  c.issuerName = cert.IssuerField("O");
  // Some issuers carry no O field; their CN names them instead.
  if (c.issuerName.empty())
    c.issuerName = cert.IssuerField("CN");
  c.serial = cert.SerialNumber();
  c.keyUsage = cert.KeyUsageBits();
  c.policies = cert.Policies();
  return true;
}

// Every certificate folder of an authority's "USER" folder.
void ReadUserFolder(const CryptoToolkit& toolkit, const fs::path& user, CertCandidate::Media media,
                    int64_t nowUnix, std::vector<CertCandidate>& found) {
  for (const fs::path& folder : SortedFolders(user)) {
    CertCandidate c;
    if (ReadCandidate(toolkit, folder, media, nowUnix, c))
      found.push_back(std::move(c));
  }
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The password entry is tried first and the USER variable second; an empty name leaves out every
// removable-disk root.
std::string UserName() {
  if (const passwd* pw = ::getpwuid(::getuid()))
    return pw->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace

std::vector<CertSearchRoot> DefaultCertSearchRoots() {
  std::vector<CertSearchRoot> roots;
  // An unset or empty HOME gives no hard-disk root.
  if (const char* home = std::getenv("HOME"); home && *home)
    roots.push_back({(fs::path(home) / "NPKI").string(), CertCandidate::Media::HardDisk});
  const std::string user = UserName();
  if (!user.empty()) {
    for (const char* base : {"/media", "/run/media"}) {
      // Each folder under /media/<user> or /run/media/<user> is taken as one mounted disk.
      for (const fs::path& mount : SortedFolders(fs::path(base) / user))
        roots.push_back({(mount / "NPKI").string(), CertCandidate::Media::RemovableDisk});
    }
  }
  return roots;
}

std::vector<CertCandidate> FindUserCertificates(const CryptoToolkit& toolkit,
                                                const std::vector<CertSearchRoot>& roots, int64_t nowUnix) {
  std::vector<CertCandidate> found;
  for (const CertSearchRoot& root : roots) {
    for (const fs::path& authority : SortedFolders(root.npkiFolder))
      ReadUserFolder(toolkit, authority / "USER", root.media, nowUnix, found);
  }
  return found;
}

std::vector<CertCandidate> FindCertificatesIn(const CryptoToolkit& toolkit, const std::string& folder,
                                              int64_t nowUnix) {
  std::vector<CertCandidate> found;
  if (folder.empty())
    return found;
  // A trailing separator survives lexically_normal with an empty filename: "/media/u/KEY/NPKI/"
  // stays so and is cut to "/media/u/KEY/NPKI", so that the USER test and the prefix test see the
  // last folder's name.
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.has_filename() && path.has_parent_path())
    path = path.parent_path();  // a trailing separator
  const std::string text = path.string();
  // rfind with position 0 is a prefix test: "/media/u/KEY" matches, "/home/u/media/x" does not.
  const bool removable = text.rfind("/media/", 0) == 0 || text.rfind("/run/media/", 0) == 0;
  const auto media = removable ? CertCandidate::Media::RemovableDisk : CertCandidate::Media::HardDisk;
  CertCandidate one;
  // The guesses go from the deepest level up: the certificate's own folder, an authority folder
  // (it has USER), a USER folder itself, else an NPKI folder or a folder holding one.
  if (ReadCandidate(toolkit, path, media, nowUnix, one)) {
    found.push_back(std::move(one));
  } else if (IsFolder(path / "USER")) {
    ReadUserFolder(toolkit, path / "USER", media, nowUnix, found);
  } else if (path.filename() == "USER") {
    ReadUserFolder(toolkit, path, media, nowUnix, found);
  } else {
    // For "/media/u/KEY" with an NPKI folder inside, this reads
    // "/media/u/KEY/NPKI/<authority>/USER"; without one, the folder itself is treated as the NPKI
    // folder.
    const fs::path npki = IsFolder(path / "NPKI") ? path / "NPKI" : path;
    for (const fs::path& authority : SortedFolders(npki))
      ReadUserFolder(toolkit, authority / "USER", media, nowUnix, found);
  }
  return found;
}

}  // namespace net
