#include "net/certificates/TrustAnchors.h"

#include <mutex>
#include <set>

#include "core/logs/DurLogger.h"
#include "platform/Files.h"

namespace net {

namespace {

std::mutex g_toldMutex;
std::set<std::string> g_told;  // anchors whose absence was logged, by path

}  // namespace

CryptoStatus ReadTrustAnchor(const CryptoToolkit& toolkit, const std::string& path, const std::string& name,
                             Certificate& out) {
  out = Certificate();
  if (!plat::FileExists(path)) {
    const std::string text = "[ERR]" + name + " is missing from the program folder (" + path +
                             "): an installation is given its trust anchors when it is set up";
    bool first = false;
    {
      std::lock_guard<std::mutex> g(g_toldMutex);
      first = g_told.insert(path).second;
    }
    core::g_durLogger.Log(text, nullptr, first ? core::LOG_ERROR : core::LOG_DEBUG,
                          CryptoStatus::kAnchorMissing);
    return CryptoStatus::Fail(CryptoStatus::kAnchorMissing, name + " is missing");
  }
  {
    std::lock_guard<std::mutex> g(g_toldMutex);
    g_told.erase(path);
  }
  return toolkit.ReadCert(path, out);
}

}  // namespace net
