/*
 * The library side of in-process serving. The two Serve functions turn an object held by an
 * ObjectRef into one raw reference for the caller. The register and unregister functions write and
 * remove the header's key layout, one class of the registry at a time, and then the type library
 * entries. KeysOf and TypeLibVersionKey build the key paths for both directions, so unregistering
 * names the same keys that registering wrote.
 */
#include "automation/InProcRegistration.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "automation/AutomationObject.h"
#include "automation/GlobalObjects.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

namespace automation {
namespace {

constexpr char kThreadingModel[] = "Apartment";

HRESULT HandOut(HRESULT hr, const ObjectRef& created, AutomationObject** object) {
  if (Failed(hr))
    return hr;
  // The extra reference belongs to the caller. When `created` goes out of scope, the object keeps
  // that reference, plus any others already held, as with a global instance.
  created->AddRef();
  *object = created.get();
  return kOk;
}

struct ClassKeys {
  std::string progId, clsid, inproc, progIdValue, typeLib;
};

ClassKeys KeysOf(const ClassInfo& info) {
  const std::string classes = kClassesKey;
  // A class yields "SOFTWARE\Classes\<ProgID>\CLSID" and "SOFTWARE\Classes\CLSID\{CLSID}", with
  // the InprocServer32, ProgID and TypeLib subkeys under the latter.
  const std::string clsid = classes + "\\CLSID\\" + plat::Utf16ToUtf8(info.clsid.ToString());
  return {classes + "\\" + plat::Utf16ToUtf8(info.progId) + "\\CLSID", clsid, clsid + "\\InprocServer32",
          clsid + "\\ProgID", clsid + "\\TypeLib"};
}

std::string TypeLibVersionKey(const TypeLibrary& library) {
  // Version 1.0 gives "SOFTWARE\Classes\TypeLib\{LIBID}\1.0".
  return std::string(kClassesKey) + "\\TypeLib\\" + plat::Utf16ToUtf8(library.libid.ToString()) + "\\" +
         std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

// The key above `key` ("" at the top).
std::string ParentOf(const std::string& key) {
  // "A\B\C" gives "A\B"; a key with no separator gives "".
  const size_t cut = key.rfind('\\');
  return cut == std::string::npos ? std::string() : key.substr(0, cut);
}

}  // namespace

HRESULT ServeClassObject(const ClassRegistry& registry, const char16_t* progIdOrClsid,
                         AutomationObject** object) {
  if (!progIdOrClsid || !object)
    return kInvalidArg;
  *object = nullptr;
  // With *object already cleared, any failure below reaches the caller as a null pointer together
  // with the failing code.
  ObjectRef created;
  const HRESULT hr = registry.Create(progIdOrClsid, created);
  return HandOut(hr, created, object);
}

HRESULT ServeGlobalObject(const ClassRegistry& registry, const char16_t* progIdOrClsid,
                          AutomationObject** object) {
  if (!progIdOrClsid || !object)
    return kInvalidArg;
  *object = nullptr;
  ObjectRef instance;
  const HRESULT hr = GetGlobalObject(registry, progIdOrClsid, instance);
  return HandOut(hr, instance, object);
}

HRESULT RegisterInProcServer(const ClassRegistry& registry, const TypeLibrary& library,
                             const std::string& libraryPath) {
  // Checked before any write, so a relative path leaves the store untouched.
  if (libraryPath.empty() || libraryPath.front() != '/')
    return kSelfRegClass;
  plat::Registry store(plat::RegistryStore::Persistent);
  const std::string libid = plat::Utf16ToUtf8(library.libid.ToString());
  bool ok = true;
  for (const ClassInfo& info : registry.classes()) {
    const ClassKeys keys = KeysOf(info);
    const std::string progId = plat::Utf16ToUtf8(info.progId);
    // The write comes before `&& ok`, so one failed write does not skip the later ones. Every
    // entry is attempted, and the failure is still reported.
    ok = store.SetString(keys.progId, "", plat::Utf16ToUtf8(info.clsid.ToString())) && ok;
    ok = store.SetString(keys.clsid, "", progId) && ok;
    ok = store.SetString(keys.progIdValue, "", progId) && ok;
    ok = store.SetString(keys.inproc, "", libraryPath) && ok;
    ok = store.SetString(keys.inproc, "ThreadingModel", kThreadingModel) && ok;
    ok = store.SetString(keys.typeLib, "", libid) && ok;
  }
  const std::string version = TypeLibVersionKey(library);
  ok = store.SetString(version, "", plat::Utf16ToUtf8(library.name)) && ok;
  ok = store.SetString(version + "\\0\\linux", "", libraryPath) && ok;
  return ok ? kOk : kSelfRegClass;
}

HRESULT UnregisterInProcServer(const ClassRegistry& registry, const TypeLibrary& library) {
  plat::Registry store(plat::RegistryStore::Persistent);
  bool ok = true;
  // Each key's own values go, then the key and those of its parents below `floor` that are left
  // empty; a key that holds anything else stays, and so do the shared container keys.
  const auto remove = [&](const std::string& key, std::initializer_list<const char*> names,
                          const std::string& floor) {
    for (const char* name : names)
      ok = store.DeleteValue(key, name) && ok;
    // Climbs from the key toward `floor` and stops at the first key DeleteEmptyKey refuses, so a
    // parent holding other entries keeps them. The length test spares `floor` and everything above
    // it. For example, "SOFTWARE\Classes\<ProgID>\CLSID" with floor "SOFTWARE\Classes" tries that
    // key and then "SOFTWARE\Classes\<ProgID>".
    for (std::string k = key; k.size() > floor.size(); k = ParentOf(k)) {
      if (!store.DeleteEmptyKey(k))
        break;
    }
  };
  const std::string classes = kClassesKey;
  const std::string clsids = classes + "\\CLSID";
  for (const ClassInfo& info : registry.classes()) {
    const ClassKeys keys = KeysOf(info);
    remove(keys.progId, {""}, classes);
    // The subkeys are emptied before the class key, so the last remove finds CLSID\{CLSID} with
    // only its own default value left and can delete it.
    remove(keys.inproc, {"", "ThreadingModel"}, clsids);
    remove(keys.progIdValue, {""}, clsids);
    remove(keys.typeLib, {""}, clsids);
    remove(keys.clsid, {""}, clsids);
  }
  const std::string version = TypeLibVersionKey(library);
  const std::string typeLibs = classes + "\\TypeLib";
  // The \0\linux entry goes first. Removing the version key afterwards can then delete that key,
  // and the LIBID key above it once nothing else remains.
  remove(version + "\\0\\linux", {""}, typeLibs);
  remove(version, {""}, typeLibs);
  return ok ? kOk : kSelfRegClass;
}

std::string LoadedFileOf(const void* address) {
  Dl_info info{};
  // dladdr names the loaded object that contains the address. realpath then makes that name
  // absolute and resolves links, which suits the absolute path RegisterInProcServer requires.
  if (dladdr(address, &info) == 0 || !info.dli_fname)
    return {};
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved))
    return {};
  return resolved;
}

}  // namespace automation
