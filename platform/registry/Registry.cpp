#include "platform/registry/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"
#include "platform/text/Text.h"

// Layout: every key is a folder below the store's root, one folder level per key name, the names
// lower-cased (ASCII) and percent-encoded so that any key name is one safe path component. A key's
// values are in the file "@values" of its folder ('@' is always encoded in key names, so no subkey can
// collide with it), one value per line: type ('s' or 'd'), TAB, name, TAB, data, with backslash escapes
// for backslash, TAB, CR and LF. The file is replaced as a whole (temporary file + rename) under the
// cross-process lock of the key's folder, so processes that share the store never lose each other's
// values; a values file marked read-only is refused and a written one keeps its mode.

namespace plat {
namespace {

std::mutex& RegistryLock() {
  static std::mutex mu;
  return mu;
}

std::string EncodeComponent(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(AsciiFold(name[i]));
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ' ||
                 (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Folder of a key below `root`; empty when the key names nothing.
std::string KeyFolder(const std::string& root, std::string_view key) {
  if (root.empty())
    return {};
  std::string folder = root;
  bool any = false;
  size_t pos = 0;
  while (pos <= key.size()) {
    size_t sep = key.find('\\', pos);
    if (sep == std::string_view::npos)
      sep = key.size();
    std::string_view part = key.substr(pos, sep - pos);
    if (!part.empty()) {
      folder += "/" + EncodeComponent(part);
      any = true;
    }
    pos = sep + 1;
  }
  return any ? folder : std::string();
}

struct Value {
  char type = 's';  // 's' string, 'd' 32-bit number
  std::string name, data;
};

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<Value> ParseValues(const std::string& bytes) {
  std::vector<Value> values;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos)
      end = bytes.size();
    std::string_view line(bytes.data() + pos, end - pos);
    pos = end + 1;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    if (t1 != 1 || t2 == std::string_view::npos || (line[0] != 's' && line[0] != 'd'))
      continue;
    values.push_back({line[0], Unescape(line.substr(2, t2 - 2)), Unescape(line.substr(t2 + 1))});
  }
  return values;
}

std::string SerializeValues(const std::vector<Value>& values) {
  std::string bytes;
  for (const Value& v : values)
    bytes += std::string(1, v.type) + "\t" + Escape(v.name) + "\t" + Escape(v.data) + "\n";
  return bytes;
}

std::string ValuesPath(const std::string& folder) {
  return folder + "/@values";
}

// The values of a key (none when the key or its file is missing); nullopt when the file exists but
// cannot be read, so that a write never replaces values it could not see.
std::optional<std::vector<Value>> ReadValues(const std::string& folder) {
  bool missing = false;
  std::optional<std::string> bytes = ReadWholeFile(ValuesPath(folder), &missing);
  if (!bytes)
    return missing ? std::optional<std::vector<Value>>(std::vector<Value>()) : std::nullopt;
  return ParseValues(*bytes);
}

// Changes the values of a key under the cross-process lock of its folder; a new file is owner-only,
// an existing one keeps its mode and is refused when it is marked read-only.
bool EditValues(const std::string& folder, const std::function<bool(std::vector<Value>&)>& edit) {
  return UpdateFile(ValuesPath(folder), 0600, [&](std::string& bytes, bool) {
    std::vector<Value> values = ParseValues(bytes);
    if (!edit(values))
      return false;
    bytes = SerializeValues(values);
    return true;
  });
}

std::vector<Value>::iterator FindValue(std::vector<Value>& values, std::string_view name) {
  auto it = values.begin();
  while (it != values.end() && !AsciiIEquals(it->name, name))
    ++it;
  return it;
}

std::optional<Value> ReadOne(const std::string& folder, std::string_view name) {
  if (folder.empty())
    return std::nullopt;
  std::optional<std::vector<Value>> values = ReadValues(folder);
  if (!values)
    return std::nullopt;
  auto it = FindValue(*values, name);
  if (it == values->end())
    return std::nullopt;
  return *it;
}

bool SetOne(const std::string& folder, std::string_view name, char type, std::string data) {
  if (folder.empty() || !MakeFolders(folder, 0700))
    return false;
  return EditValues(folder, [&](std::vector<Value>& values) {
    auto it = FindValue(values, name);
    if (it == values.end()) {
      values.push_back({type, std::string(name), std::move(data)});
    } else {
      it->type = type;  // the name keeps the spelling it was created with, as in the Windows registry
      it->data = std::move(data);
    }
    return true;
  });
}

}  // namespace

Registry::Registry(RegistryStore store) : m_store(store) {}

std::string Registry::Root() const {
  const bool persistent = m_store == RegistryStore::Persistent;
  if (std::string root = AbsoluteFolderFromEnv("TARVENIX_REGISTRY"); !root.empty())
    return root + (persistent ? "/persistent" : "/volatile");
  // Without a session runtime folder there is no place that goes away with the session: no store.
  const std::string base = persistent ? ConfigHome() : RuntimeDir();
  return base.empty() ? std::string() : base + "/quva/registry";
}

bool Registry::SetString(std::string_view key, std::string_view name, std::string_view value) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  return SetOne(KeyFolder(Root(), key), name, 's', std::string(value));
}

bool Registry::SetDword(std::string_view key, std::string_view name, uint32_t value) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  return SetOne(KeyFolder(Root(), key), name, 'd', std::to_string(value));
}

std::optional<std::string> Registry::GetString(std::string_view key, std::string_view name) const {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::optional<Value> v = ReadOne(KeyFolder(Root(), key), name);
  if (!v || v->type != 's')
    return std::nullopt;
  return v->data;
}

std::optional<uint32_t> Registry::GetDword(std::string_view key, std::string_view name) const {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::optional<Value> v = ReadOne(KeyFolder(Root(), key), name);
  if (!v || v->type != 'd' || v->data.empty() || v->data.size() > 10)
    return std::nullopt;
  uint64_t n = 0;
  for (char c : v->data) {
    if (c < '0' || c > '9')
      return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > UINT32_MAX)
    return std::nullopt;
  return static_cast<uint32_t>(n);
}

// True when the value no longer exists afterwards (a missing key or value is no error).
bool Registry::DeleteValue(std::string_view key, std::string_view name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::string folder = KeyFolder(Root(), key);
  if (folder.empty())
    return false;
  std::optional<std::vector<Value>> values = ReadValues(folder);
  if (!values)
    return false;
  if (FindValue(*values, name) == values->end())
    return true;
  bool gone = false;
  const bool written = EditValues(folder, [&](std::vector<Value>& current) {
    auto it = FindValue(current, name);
    if (it == current.end()) {
      gone = true;  // another process removed it meanwhile
      return false;
    }
    current.erase(it);
    return true;
  });
  return written || gone;
}

bool Registry::KeyExists(std::string_view key) const {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::string folder = KeyFolder(Root(), key);
  return !folder.empty() && FolderExists(folder);
}

bool Registry::DeleteEmptyKey(std::string_view key) {
  return RemoveKey(key, false);
}

bool Registry::DeleteKey(std::string_view key) {
  return RemoveKey(key, true);
}

bool Registry::RemoveKey(std::string_view key, bool withValues) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  const std::string folder = KeyFolder(Root(), key);
  if (folder.empty())
    return false;
  if (!FolderExists(folder))
    return true;
  std::optional<std::vector<Value>> values = ReadValues(folder);
  if (!withValues && (!values || !values->empty()))
    return false;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return false;
  bool onlyValues = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && name != "@values")
      onlyValues = false;
  }
  ::closedir(dir);
  if (!onlyValues)
    return false;
  const std::string valuesFile = folder + "/@values";
  if (::unlink(valuesFile.c_str()) != 0 && errno != ENOENT)
    return false;
  return ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
}

}  // namespace plat
