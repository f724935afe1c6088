/*
 * One map for the whole process, keyed by a served class's address and a lowercased name, holds
 * resolved dispatch ids; each lookup and each store holds the cache's critical section for its
 * whole duration.
 */
#include "wine/dll/NameCache.h"

#include <map>

#include "wine/dll/SectionLock.h"

namespace bridge {

namespace {

struct Cache {
  Cache() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::map<std::pair<const ServedClass*, std::wstring>, DISPID> ids;
};

Cache& TheCache() {
  // Allocated once and never deleted, so the cache is never destroyed while static objects are
  // torn down at process exit.
  static Cache* cache = new Cache;
  return *cache;
}

}  // namespace

// Only ASCII A to Z are lowered: L"GetTotal" becomes L"gettotal", and accented letters stay as
// given. A null name gives the same key as an empty one.
std::wstring NameKey(const wchar_t* name) {
  std::wstring key = name ? name : L"";
  for (wchar_t& c : key) {
    if (c >= L'A' && c <= L'Z')
      c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return key;
}

bool FindClassName(const ServedClass& served, const std::wstring& key, DISPID& id) {
  Cache& cache = TheCache();
  SectionLock lock(cache.lock);
  auto it = cache.ids.find({&served, key});
  if (it == cache.ids.end())
    return false;
  id = it->second;
  return true;
}

void KeepClassName(const ServedClass& served, const std::wstring& key, DISPID id) {
  Cache& cache = TheCache();
  SectionLock lock(cache.lock);
  // operator[] overwrites, so storing a name twice keeps the later id.
  cache.ids[{&served, key}] = id;
}

}  // namespace bridge
