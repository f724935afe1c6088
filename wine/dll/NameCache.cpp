#include "wine/dll/NameCache.h"

#include <map>

namespace bridge {

namespace {

struct Cache {
  Cache() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::map<std::pair<const ServedClass*, std::wstring>, DISPID> ids;
};

Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

}  // namespace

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
  EnterCriticalSection(&cache.lock);
  auto it = cache.ids.find({&served, key});
  const bool found = it != cache.ids.end();
  if (found)
    id = it->second;
  LeaveCriticalSection(&cache.lock);
  return found;
}

void KeepClassName(const ServedClass& served, const std::wstring& key, DISPID id) {
  Cache& cache = TheCache();
  EnterCriticalSection(&cache.lock);
  cache.ids[{&served, key}] = id;
  LeaveCriticalSection(&cache.lock);
}

}  // namespace bridge
