// The entry points of libolvix.so. Loading the library runs no start-up code of its own: the class
// registry and the type library description are made on first use.
#include "automation/InProcRegistration.h"
#include "automation/ServerLock.h"
#include "utilitylib/OlvixLibrary.h"

#define OLVIX_EXPORT extern "C" __attribute__((visibility("default")))

OLVIX_EXPORT automation::HRESULT DllGetClassObject(const char16_t* progIdOrClsid,
                                                   automation::AutomationObject** object) {
  return automation::ServeClassObject(olvix::OlvixClasses(), progIdOrClsid, object);
}

OLVIX_EXPORT automation::HRESULT DllGetGlobalObject(const char16_t* progIdOrClsid,
                                                    automation::AutomationObject** object) {
  return automation::ServeGlobalObject(olvix::OlvixClasses(), progIdOrClsid, object);
}

OLVIX_EXPORT automation::HRESULT DllCanUnloadNow() {
  return automation::ServerLock::Count() == 0 ? automation::kOk : automation::kFalse;
}

OLVIX_EXPORT automation::HRESULT DllRegisterServer() {
  const std::string self = automation::LoadedFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
  return automation::RegisterInProcServer(olvix::OlvixClasses(), olvix::OlvixTypeLibrary(), self);
}

OLVIX_EXPORT automation::HRESULT DllUnregisterServer() {
  return automation::UnregisterInProcServer(olvix::OlvixClasses(), olvix::OlvixTypeLibrary());
}
