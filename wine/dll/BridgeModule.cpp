// The library's entry points: COM asks it for the class objects of the classes it serves and whether
// it may be unloaded; the unload closes the connection to the helper, which then ends.
#include <objbase.h>
#include <windows.h>

#include "wine/dll/ClassFactory.h"
#include "wine/dll/HelperChannel.h"
#include "wine/dll/ModuleState.h"
#include "wine/dll/NoThrow.h"
#include "wine/dll/ServedClasses.h"

namespace bridge {

const ServedClass* FindServedClass(REFCLSID clsid) {
  for (size_t i = 0; i < kServedClassCount; ++i) {
    if (IsEqualCLSID(clsid, kServedClasses[i].clsid))
      return &kServedClasses[i];
  }
  return nullptr;
}

}  // namespace bridge

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    bridge::SetModuleHandle(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr && bridge::HelperChannel::Made()) {
    // Unloaded while the process goes on (at the process's end its socket closes by itself).
    bridge::HelperChannel::Instance().Close();
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  const bridge::ServedClass* served = bridge::FindServedClass(clsid);
  if (!served)
    return CLASS_E_CLASSNOTAVAILABLE;
  return bridge::NoThrow([&] {
    auto* factory = new bridge::ClassFactory(*served);
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
  });
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
  return bridge::ModuleInUse() ? S_FALSE : S_OK;
}
