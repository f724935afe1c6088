#include "automation/GlobalObjects.h"

#include <map>
#include <mutex>
#include <utility>

#include "automation/AutomationObject.h"

namespace automation {
namespace {

struct Instances {
  std::mutex mutex;
  std::map<std::pair<const ClassRegistry*, const ClassInfo*>, ObjectRef> objects;
};

// Never destroyed: an instance released during the process's exit could run into statics that
// are already gone.
Instances& TheInstances() {
  static Instances* const instances = new Instances;
  return *instances;
}

}  // namespace

HRESULT GetGlobalObject(const ClassRegistry& registry, std::u16string_view progIdOrClsid, ObjectRef& object) {
  object.reset();
  const ClassInfo* info = registry.Find(progIdOrClsid);
  if (!info)
    return kClassNotRegistered;
  Instances& instances = TheInstances();
  const auto key = std::make_pair(&registry, info);
  {
    std::lock_guard lock(instances.mutex);
    if (auto it = instances.objects.find(key); it != instances.objects.end()) {
      object = it->second;
      return kOk;
    }
  }
  // Made outside the lock: a class's constructor may itself reach another global instance.
  ObjectRef created;
  const HRESULT hr = registry.Create(info->clsid.ToString(), created);
  if (Failed(hr))
    return hr;
  std::lock_guard lock(instances.mutex);
  object = instances.objects.emplace(key, created).first->second;  // the first of two racing calls wins
  return kOk;
}

}  // namespace automation
