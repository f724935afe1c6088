#pragma once
// A small file-backed stand-in for the Windows registry. Key paths use '\' separators and, like value
// names, are case-insensitive. Persistent keys live under $XDG_CONFIG_HOME/quva/registry, volatile keys
// under $XDG_RUNTIME_DIR/quva/registry (gone with the session); TARVENIX_REGISTRY overrides the root
// (persistent under <root>/persistent, volatile under <root>/volatile). HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER both map to the user's own store. Values are UTF-8 strings or 32-bit numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

enum class RegistryStore {
  Persistent,
  Volatile
};

class Registry {
 public:
  explicit Registry(RegistryStore store = RegistryStore::Persistent);

  bool SetString(std::string_view key, std::string_view name, std::string_view value);
  bool SetDword(std::string_view key, std::string_view name, uint32_t value);
  std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
  std::optional<uint32_t> GetDword(std::string_view key, std::string_view name) const;
  bool DeleteValue(std::string_view key, std::string_view name);
  bool KeyExists(std::string_view key) const;
  // Removes a key that holds neither values nor subkeys; true when the key is gone afterwards (a
  // missing key is no error), false when it still holds something or cannot be removed.
  bool DeleteEmptyKey(std::string_view key);
  // Removes a key with its values, as long as it has no subkeys; true when the key is gone afterwards
  // (a missing key is no error), false when it has subkeys or cannot be removed.
  bool DeleteKey(std::string_view key);

  // Root folder of this store (created on first write, 0700).
  std::string Root() const;

 private:
  bool RemoveKey(std::string_view key, bool withValues);

  RegistryStore m_store;
};

}  // namespace plat
