/*
 * Reads trust-anchor certificates and picks their paths, preferring the machine folder over the
 * program folder. A missing anchor is logged at error level only the first time in a row, tracked
 * per path in a mutex-guarded set. The path is forgotten once the file is seen again.
 */
#include "net/certificates/TrustAnchors.h"

#include <mutex>
#include <set>

#include "core/logs/DurLogger.h"
#include "platform/files/Files.h"

namespace net {

namespace {

std::mutex g_toldMutex;
std::set<std::string> g_told;  // anchors whose absence was logged, by path

}  // namespace

CryptoStatus ReadTrustAnchor(const CryptoToolkit& toolkit, const std::string& path, const std::string& name,
                             Certificate& out) {
  out = Certificate();
  if (!plat::FileExists(path)) {
    const std::string text = "[ERR]" + name + " is missing (" + path +
                             "): an installation is given its trust anchors when it is set up, in " +
                             plat::MachineFolder() + " or its program folder";
    bool first = false;
    {
      std::lock_guard<std::mutex> g(g_toldMutex);
      // insert reports true only for a path not already recorded. So the first miss logs an error,
      // and repeats log at debug level.
      first = g_told.insert(path).second;
    }
    core::g_durLogger.Log(text, nullptr, first ? core::LOG_ERROR : core::LOG_DEBUG,
                          CryptoStatus::kAnchorMissing);
    return CryptoStatus::Fail(CryptoStatus::kAnchorMissing, name + " is missing");
  }
  {
    std::lock_guard<std::mutex> g(g_toldMutex);
    // Once the file is found, the path is dropped, so a later disappearance is logged as an error
    // again.
    g_told.erase(path);
  }
  return toolkit.ReadCert(path, out);
}

std::string TrustAnchorPath(const std::string& programFolder, const char* name,
                            const std::string& machineFolder) {
  const std::string machine = plat::JoinPath(machineFolder, name);
  return plat::FileExists(machine) ? machine : plat::JoinPath(programFolder, name);
}

std::string ServiceCertPath(const CryptoToolkit& toolkit, const std::string& programFolder,
                            const std::string& folderCert, const std::string& machineFolder) {
  const std::string machine = plat::JoinPath(machineFolder, kServiceCertAnchor);
  if (!plat::FileExists(machine))
    return folderCert;
  Certificate installed, renewed, ca;
  // Every step must succeed for the folder copy to win: both reads, a strictly later NotBefore,
  // the CA read and the chain check. An equal NotBefore or any read failure keeps the machine's
  // certificate.
  const bool newer =
      toolkit.ReadCert(machine, installed).ok() && toolkit.ReadCert(folderCert, renewed).ok() &&
      renewed.NotBefore() > installed.NotBefore() &&
      toolkit.ReadCert(TrustAnchorPath(programFolder, kServiceCaAnchor, machineFolder), ca).ok() &&
      toolkit.ChainsTo(renewed, ca).ok();
  return newer ? folderCert : machine;
}

}  // namespace net
