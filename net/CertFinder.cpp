/*
 * Finds the user's certificate pairs on disk. DefaultCertSearchRoots lists the NPKI folders to
 * search: the one under HOME, counted as hard disk, then one inside each mount folder of
 * /media/<user> and /run/media/<user>, counted as removable. FindUserCertificates walks each root
 * as <root>/<authority>/USER/<folder>. It keeps each folder that holds both files as regular files
 * and whose certificate the toolkit can read, and fills a candidate with its names, validity and
 * medium. Folders are visited in sorted order, so the same disk contents give the same result
 * order.
 */
#include "net/CertFinder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "net/CryptoToolkit.h"

namespace net {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCertFileName = "signCert.der";
constexpr const char* kKeyFileName = "signPri.key";

std::vector<fs::path> SortedFolders(const fs::path& parent) {
  std::vector<fs::path> out;
  std::error_code ec;
  // Any error ends the walk quietly, so a missing or unreadable parent gives an empty list; an
  // entry whose type cannot be read counts as not a folder.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError))
      out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string UserName() {
  // The account name comes first; USER serves only when the account has no entry, and an empty
  // name skips the removable roots.
  if (const passwd* pw = ::getpwuid(::getuid()))
    return pw->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace

std::vector<CertSearchRoot> DefaultCertSearchRoots() {
  std::vector<CertSearchRoot> roots;
  if (const char* home = std::getenv("HOME"); home && *home)
    roots.push_back({(fs::path(home) / "NPKI").string(), CertCandidate::Media::HardDisk});
  const std::string user = UserName();
  if (!user.empty()) {
    for (const char* base : {"/media", "/run/media"}) {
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
    for (const fs::path& authority : SortedFolders(root.npkiFolder)) {
      for (const fs::path& folder : SortedFolders(authority / "USER")) {
        const fs::path certPath = folder / kCertFileName;
        const fs::path keyPath = folder / kKeyFileName;
        std::error_code ec;
        // is_regular_file gives false on error, so one error code serves both checks.
        if (!fs::is_regular_file(certPath, ec) || !fs::is_regular_file(keyPath, ec))
          continue;
        Certificate cert;
        if (!toolkit.ReadCert(certPath.string(), cert).ok())
          continue;
        CertCandidate c;
        c.certPath = certPath.string();
        c.keyPath = keyPath.string();
        c.subject = cert.Subject();
        c.issuer = cert.Issuer();
        c.notBefore = cert.NotBefore();
        c.notAfter = cert.NotAfter();
        // Expired certificates are kept and flagged.
        c.expired = !cert.IsValidAt(nowUnix);
        c.media = root.media;
        found.push_back(std::move(c));
      }
    }
  }
  return found;
}

}  // namespace net
