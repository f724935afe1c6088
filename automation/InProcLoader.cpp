/*
 * Turns a ProgID or CLSID into an object from an in-process library. The name is resolved to a
 * CLSID through the persistent registry store, and the library path is read from the class's
 * InprocServer32 key. The library is then opened once and cached, and the named entry point is
 * called. Both public functions share this path and differ only in the exported symbol they look
 * up.
 */
#include "automation/InProcLoader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "automation/AutomationObject.h"
#include "automation/ErrorLog.h"
#include "automation/Guid.h"
#include "automation/InProcRegistration.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

namespace automation {
namespace {

std::optional<Guid> ResolveClsid(std::u16string_view progIdOrClsid, const plat::Registry& store) {
  // Text that parses as a GUID is taken as the CLSID directly, without checking that it is
  // registered; the InprocServer32 lookup decides that afterwards.
  if (auto clsid = Guid::Parse(progIdOrClsid))
    return clsid;
  // A ProgID is one key name: a separator would reach into another key.
  if (progIdOrClsid.empty() || progIdOrClsid.find(u'\\') != std::u16string_view::npos)
    return std::nullopt;
  // The ProgID's CLSID subkey holds the CLSID in its default value (the empty value name), as
  // RegisterInProcServer writes it.
  const auto text =
      store.GetString(std::string(kClassesKey) + "\\" + plat::Utf16ToUtf8(progIdOrClsid) + "\\CLSID", "");
  return text ? Guid::Parse(plat::Utf8ToUtf16(*text)) : std::nullopt;
}

// Loaded libraries by path; a library stays loaded for the rest of the process.
void* LoadOnce(const std::string& path) {
  static std::mutex mutex;
  // The map is allocated and never freed, like the handles it holds, so it is still there for
  // calls made while the process exits.
  static std::map<std::string, void*>* const loaded = new std::map<std::string, void*>;
  std::lock_guard lock(mutex);
  if (auto it = loaded->find(path); it != loaded->end())
    return it->second;
  // A failed load is not cached, so a later call tries it again. dlerror is read at once because
  // the next dl call may overwrite its text.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    LogAutomationError(u"[ERR] in-process library not loaded: " + plat::Utf8ToUtf16(why ? why : ""),
                       plat::Utf8ToUtf16(path));
    return nullptr;
  }
  loaded->emplace(path, handle);
  return handle;
}

HRESULT CallEntry(std::u16string_view progIdOrClsid, const char* entry, ObjectRef& object) {
  object.reset();
  const plat::Registry store(plat::RegistryStore::Persistent);
  const std::optional<Guid> clsid = ResolveClsid(progIdOrClsid, store);
  if (!clsid)
    return kClassNotRegistered;
  const std::u16string clsidText = clsid->ToString();
  const auto path = store.GetString(
      std::string(kClassesKey) + "\\CLSID\\" + plat::Utf16ToUtf8(clsidText) + "\\InprocServer32", "");
  // Only an absolute path is accepted, so dlopen never searches its library directories for a
  // relative name.
  if (!path || path->empty() || path->front() != '/')
    return kClassNotRegistered;
  void* handle = LoadOnce(*path);
  if (!handle)
    return kDllNotFound;
  const auto get = reinterpret_cast<DllGetObjectFn>(dlsym(handle, entry));
  if (!get)
    return kErrorInDll;
  AutomationObject* raw = nullptr;
  const HRESULT hr = get(clsidText.c_str(), &raw);
  // A success with no object counts as kErrorInDll, so a caller that gets kOk can rely on a
  // non-null object.
  if (Failed(hr) || !raw)
    return Failed(hr) ? hr : kErrorInDll;
  object = ObjectRef(raw);  // takes its own reference, then the handed-out one is given back
  raw->Release();
  return kOk;
}

}  // namespace

HRESULT CreateInProcObject(std::u16string_view progIdOrClsid, ObjectRef& object) {
  return CallEntry(progIdOrClsid, "DllGetClassObject", object);
}

HRESULT GetInProcGlobalObject(std::u16string_view progIdOrClsid, ObjectRef& object) {
  return CallEntry(progIdOrClsid, "DllGetGlobalObject", object);
}

}  // namespace automation
