// olvixreg [/u] <library>: registers an in-process automation library in the user's registry store
// (or removes its registration) by calling its DllRegisterServer / DllUnregisterServer.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/HResult.h"
#include "automation/InProcRegistration.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: olvixreg [/u] <library>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "/u" || arg == "/U")
      unregister = true;
    else if (!library)
      library = argv[i];
    else
      return Usage();
  }
  if (!library)
    return Usage();
  // Loaded by absolute path only, so no library search path picks another file of that name.
  char resolved[PATH_MAX];
  if (!realpath(library, resolved)) {
    std::fprintf(stderr, "olvixreg: %s: no such file\n", library);
    return 1;
  }
  void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "olvixreg: %s: cannot be loaded: %s\n", resolved, why ? why : "");
    return 1;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const auto call = reinterpret_cast<automation::DllNoArgumentFn>(dlsym(handle, entry));
  if (!call) {
    std::fprintf(stderr, "olvixreg: %s: no %s\n", resolved, entry);
    dlclose(handle);
    return 1;
  }
  const automation::HRESULT hr = call();
  dlclose(handle);
  if (automation::Failed(hr)) {
    std::fprintf(stderr, "olvixreg: %s in %s failed: %s\n", entry, resolved, automation::HrText(hr).c_str());
    return 1;
  }
  std::printf("%s in %s succeeded.\n", entry, resolved);
  return 0;
}
