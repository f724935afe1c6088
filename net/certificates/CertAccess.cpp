#include "net/certificates/CertAccess.h"

#include <atomic>

namespace net {

namespace {
std::atomic<CertAccess*> g_certAccess{nullptr};
}

void SetCertAccess(CertAccess* access) {
  g_certAccess.store(access);
  SetLoginHolder(access);
}
CertAccess* GetCertAccess() {
  return g_certAccess.load();
}

}  // namespace net
