#include "diagnosis/TrustAnchorCheck.h"

#include <sys/stat.h>

#include "diagnosis/CheckMessages.h"
#include "platform/FileLookup.h"

namespace diag {

int CheckTrustAnchors(const CDiagSettings& settings) {
  for (const char* name : kTrustAnchorFiles) {
    struct stat st {};
    const std::string path = plat::JoinPath(settings.InstallFolder(), name);
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
      return kTrustAnchorsMissing;
  }
  return kCheckOk;
}

}  // namespace diag
