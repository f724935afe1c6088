/*
 * Keeps the process's certificate object in an atomic and installs the same object as the error
 * table's login holder.
 */
#include "net/certificates/CertAccess.h"

#include <atomic>

#include "net/errors/ErrorCodeTable.h"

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
