/*
 * Reads facts about the running machine (processor, memory, system name and IPv4 addresses) from
 * procfs text files, os-release, uname and getifaddrs, and formats them as UTF-16 strings for
 * display. The unnamed helpers parse lines of the form "key: value" and KEY=value, and turn a
 * leading decimal number into a double without the locale. Each public probe takes its source file
 * or list as a parameter, so it can be pointed at any file with the same layout. The probes share
 * no state and can be called in any order.
 */
#include "diagnosis/PcProbes.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <fstream>
#include <optional>

#include "platform/text/Text.h"

namespace diag {
namespace {

// "key<blanks>: value" lines; the value of the first line whose key matches.
std::optional<std::string> ColonValue(const std::string& path, std::string_view key, bool& readable) {
  // The file is reopened on each call, so each lookup starts again from the first line.
  std::ifstream in(path);
  // `readable` says only whether the file opened, whatever the search finds; GetCpuName uses it to
  // tell a file it cannot read from a missing key.
  readable = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    // Only the first colon splits the line, and the key is trimmed of blanks, so "cpu MHz\t\t:
    // 2400.000" matches "cpu MHz".
    if (colon == std::string::npos || plat::TrimBlanks(std::string_view(line).substr(0, colon)) != key)
      continue;
    std::string_view value = std::string_view(line).substr(colon + 1);
    // One leading space is dropped; trailing blanks stay in the value.
    if (!value.empty() && value.front() == ' ')
      value.remove_prefix(1);
    return std::string(value);
  }
  return std::nullopt;
}

double ToDouble(const std::string& text) {
  // strtod follows the locale's decimal point; the files always use '.'.
  std::string_view t = plat::TrimBlanks(text);
  // Reads digits, then an optional '.' and more digits, and stops at the first other character, so
  // signs and exponents give 0 and "16322200 kB" gives 16322200. For "3.25", whole is 3 and
  // fraction is 0.2 + 0.05, so the result is 3.25.
  double whole = 0, fraction = 0, scale = 1;
  size_t i = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    whole = whole * 10 + (t[i] - '0');
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      scale /= 10;
      fraction += (t[i] - '0') * scale;
    }
  }
  return whole + fraction;
}

// The value of a KEY=value line of os-release, with its shell quoting undone.
std::optional<std::string> OsReleaseValue(std::istream& in, std::string_view key) {
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || plat::TrimBlanks(std::string_view(line).substr(0, eq)) != key)
      continue;
    std::string_view raw = plat::TrimBlanks(std::string_view(line).substr(eq + 1));
    std::string value;
    char quote = 0;
    // A quote character opens quoting, and the same character closes it. A backslash outside
    // single quotes keeps the next character as it is. So "Foo \"X\"" becomes Foo "X". A backslash
    // at the very end is kept.
    for (size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (quote == 0 && (c == '"' || c == '\'')) {
        quote = c;
      } else if (quote != 0 && c == quote) {
        quote = 0;
      } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
        value += raw[++i];
      } else {
        value += c;
      }
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::u16string GetCpuName(const std::string& cpuInfoPath) {
  bool readable = false;
  const auto name = ColonValue(cpuInfoPath, "model name", readable);
  // With an unreadable file, the result is "," alone and the MHz lookup is skipped.
  if (!readable)
    return u",";
  const auto mhz = ColonValue(cpuInfoPath, "cpu MHz", readable);
  // A "cpu MHz" of 2400.000 gives 2.4 and so "2.40GHz". A missing key gives "0.00GHz".
  const double ghz = mhz ? ToDouble(*mhz) / 1000.0 : 0.0;
  return plat::Utf8ToUtf16(name.value_or("") + "," + plat::FormatC("%.2fGHz", ghz));
}

std::u16string GetMemorySize(const std::string& memInfoPath) {
  bool readable = false;
  const auto total = ColonValue(memInfoPath, "MemTotal", readable);
  // 16322200 kB / 1048576 is about 15.566, so the result is "15.57GB".
  const double kib = total ? ToDouble(*total) : 0.0;  // "16322200 kB"
  return plat::Utf8ToUtf16(plat::FormatC("%.2fGB", kib / (1024.0 * 1024.0)));
}

KernelName RunningKernel() {
  utsname u{};
  // If uname fails, release and machine are empty, so GetOsName shows "(kernel )" with no bitness.
  if (::uname(&u) != 0)
    return {};
  return {u.release, u.machine};
}

std::u16string GetOsName(const KernelName& kernel, const std::vector<std::string>& osReleasePaths) {
  std::string pretty = "Linux";
  for (const std::string& path : osReleasePaths) {
    std::ifstream in(path);
    if (!in)
      continue;
    if (auto value = OsReleaseValue(in, "PRETTY_NAME"); value && !value->empty())
      pretty = *value;
    // The loop stops at the first file that opens, even without a usable PRETTY_NAME, so a later
    // path is read only when the earlier ones cannot be opened.
    break;
  }
  std::string text = pretty + " (kernel " + kernel.release + ")";
  if (kernel.machine == "x86_64")
    text += ", 64-bit";
  else if (kernel.machine.size() == 4 && kernel.machine[0] == 'i' && kernel.machine.substr(2) == "86")
    text += ", 32-bit";
  return plat::Utf8ToUtf16(text);
}

std::vector<std::string> Ipv4Addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0)
    return out;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // Entries can lack an address, so those are skipped, along with non-IPv4 entries, interfaces
    // that are down, and loopback.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) ||
        (a->ifa_flags & IFF_LOOPBACK))
      continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
      out.emplace_back(text);
  }
  ::freeifaddrs(list);
  return out;
}

std::u16string GetIpAddress(const std::vector<std::string>& addresses) {
  for (auto it = addresses.rbegin(); it != addresses.rend(); ++it) {
    if (it->rfind("127.", 0) != 0)
      return plat::Utf8ToUtf16(*it);
  }
  return {};
}

}  // namespace diag
