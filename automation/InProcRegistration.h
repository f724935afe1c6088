#pragma once
// The library side of an in-process server: what its exported entry points do. A library exports,
// with C linkage and default visibility,
//   HRESULT DllGetClassObject(const char16_t* progIdOrClsid, AutomationObject** object);
//   HRESULT DllGetGlobalObject(const char16_t* progIdOrClsid, AutomationObject** object);
//   HRESULT DllCanUnloadNow();        // kOk when no object is alive, else kFalse
//   HRESULT DllRegisterServer();
//   HRESULT DllUnregisterServer();
// and links the automation core privately (-Wl,--exclude-libs,ALL).
//
// Registration lives in the persistent registry store, under "SOFTWARE\Classes":
//   <ProgID>\CLSID                    (default) = {CLSID}
//   CLSID\{CLSID}                     (default) = ProgID
//   CLSID\{CLSID}\ProgID              (default) = ProgID
//   CLSID\{CLSID}\InprocServer32      (default) = absolute path of the library, ThreadingModel
//   CLSID\{CLSID}\TypeLib             (default) = {LIBID}
//   TypeLib\{LIBID}\<major>.<minor>   (default) = library name
//   TypeLib\{LIBID}\<major>.<minor>\0\linux  (default) = absolute path of the library
// Unregistering removes exactly these values, and each of these keys that is then empty.
#include <string>
#include <string_view>

#include "automation/ClassRegistry.h"
#include "automation/HResult.h"
#include "automation/TypeLibrary.h"

namespace automation {

class AutomationObject;

using DllGetObjectFn = HRESULT (*)(const char16_t* progIdOrClsid, AutomationObject** object);
using DllNoArgumentFn = HRESULT (*)();

inline constexpr char kClassesKey[] = "SOFTWARE\\Classes";

// Creates an object of `registry` and hands the caller one reference (the caller releases it).
HRESULT ServeClassObject(const ClassRegistry& registry, const char16_t* progIdOrClsid,
                         AutomationObject** object);
// Hands out one more reference to the class's implicit instance (see GlobalObjects.h).
HRESULT ServeGlobalObject(const ClassRegistry& registry, const char16_t* progIdOrClsid,
                          AutomationObject** object);

// Writes the entries above for every class and the library; kSelfRegClass when a write fails or
// the path is not absolute.
HRESULT RegisterInProcServer(const ClassRegistry& registry, const TypeLibrary& library,
                             const std::string& libraryPath);
HRESULT UnregisterInProcServer(const ClassRegistry& registry, const TypeLibrary& library);

// Absolute path of the loaded file that holds `address` (a function of the library); "" when unknown.
std::string LoadedFileOf(const void* address);

}  // namespace automation
