#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace plat {
namespace {

// Every profile call of the process goes through this lock, so that two threads writing the same file
// cannot lose each other's change between reading the file and renaming the new one into place.
std::mutex& ProfileLock() {
  static std::mutex mu;
  return mu;
}

enum class LineKind {
  Other,
  Section,
  Key
};

// One line of the file as it is on disk (CP949 bytes), with what it means. Delimiters ('[', ']', '=',
// blanks, quotes) never occur as the trail byte of a CP949 double-byte character, so the raw bytes
// can be split directly; names are compared only after conversion to UTF-8.
struct Line {
  std::string raw;     // without the line end
  std::string ending;  // "\r\n", "\n" or "" (last line without one)
  LineKind kind = LineKind::Other;
  std::string name;       // section or key name, UTF-8, blanks trimmed
  size_t valueStart = 0;  // key lines: offset just after '=' in raw
};

struct Profile {
  std::vector<Line> lines;
  std::string newline = "\r\n";  // what new lines end with: the file's own convention
};

std::optional<std::string> ReadBytes(const std::string& path, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT || errno == ENOTDIR;
    return std::nullopt;
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0)
      break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

Line ParseLine(std::string raw, std::string ending) {
  Line line;
  line.raw = std::move(raw);
  line.ending = std::move(ending);
  std::string_view text = TrimBlanks(line.raw);
  if (text.empty() || text.front() == ';')
    return line;
  if (text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos)
      return line;
    line.kind = LineKind::Section;
    line.name = Cp949ToUtf8(TrimBlanks(text.substr(1, close - 1)));
    return line;
  }
  size_t eq = line.raw.find('=');
  if (eq == std::string::npos)
    return line;
  std::string_view key = TrimBlanks(std::string_view(line.raw).substr(0, eq));
  if (key.empty())
    return line;
  line.kind = LineKind::Key;
  line.name = Cp949ToUtf8(key);
  line.valueStart = eq + 1;
  return line;
}

Profile Parse(const std::string& bytes) {
  Profile p;
  bool sawEnding = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    std::string raw, ending;
    if (lf == std::string::npos) {
      raw = bytes.substr(pos);
      pos = bytes.size();
    } else {
      raw = bytes.substr(pos, lf - pos);
      ending = "\n";
      if (!raw.empty() && raw.back() == '\r') {
        raw.pop_back();
        ending = "\r\n";
      }
      if (!sawEnding) {
        p.newline = ending;
        sawEnding = true;
      }
      pos = lf + 1;
    }
    p.lines.push_back(ParseLine(std::move(raw), std::move(ending)));
  }
  return p;
}

// Value of a key line as the reader returns it: blanks trimmed, then one pair of matching quotes removed.
std::string ValueOf(const Line& line) {
  std::string_view v = TrimBlanks(std::string_view(line.raw).substr(line.valueStart));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return Cp949ToUtf8(v);
}

// Line range [begin, end) of the first section called `section` (its header excluded); nullopt when
// there is none.
struct Range {
  size_t header, begin, end;
};
std::optional<Range> FindSection(const Profile& p, std::string_view section) {
  std::string_view want = TrimBlanks(section);
  for (size_t i = 0; i < p.lines.size(); ++i) {
    if (p.lines[i].kind != LineKind::Section || !AsciiIEquals(p.lines[i].name, want))
      continue;
    size_t end = i + 1;
    while (end < p.lines.size() && p.lines[end].kind != LineKind::Section)
      ++end;
    return Range{i, i + 1, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const Profile& p, const Range& r, std::string_view key) {
  std::string_view want = TrimBlanks(key);
  for (size_t i = r.begin; i < r.end; ++i)
    if (p.lines[i].kind == LineKind::Key && AsciiIEquals(p.lines[i].name, want))
      return i;
  return std::nullopt;
}

// Loads the file; a missing file is an empty profile. Nullopt when the file exists but cannot be read.
std::optional<Profile> Load(const std::string& path) {
  bool missing = false;
  std::optional<std::string> bytes = ReadBytes(path, missing);
  if (!bytes) {
    if (missing)
      return Profile{};
    return std::nullopt;
  }
  return Parse(*bytes);
}

std::string Serialize(const Profile& p) {
  std::string out;
  for (const Line& l : p.lines) {
    out += l.raw;
    out += l.ending;
  }
  return out;
}

// Writes the file through a temporary file in the same folder and a rename, so that a reader (or a
// crash) never sees half a file. A symbolic link is followed so that the link itself stays.
bool WriteAtomically(const std::string& path, const std::string& bytes) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0)
    mode = st.st_mode & 07777;

  return WriteFileAtomically(target, bytes, mode);
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

std::optional<std::string> Lookup(const std::string& path, std::string_view section, std::string_view key) {
  std::lock_guard<std::mutex> lock(ProfileLock());
  std::optional<Profile> p = Load(path);
  if (!p)
    return std::nullopt;
  std::optional<Range> r = FindSection(*p, section);
  if (!r)
    return std::nullopt;
  std::optional<size_t> k = FindKey(*p, *r, key);
  if (!k)
    return std::nullopt;
  return ValueOf(p->lines[*k]);
}

}  // namespace

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view def) {
  std::optional<std::string> value = Lookup(path, section, key);
  return value ? *value : std::string(def);
}

long GetProfileInt(const std::string& path, std::string_view section, std::string_view key, long def) {
  std::optional<std::string> text = Lookup(path, section, key);
  if (!text)
    return def;
  std::string_view v = *text;  // already trimmed
  bool negative = false;
  size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-'))
    negative = v[i++] == '-';
  // Saturates instead of overflowing; anything this large is out of every caller's range anyway.
  const unsigned long long limit = static_cast<unsigned long long>(LONG_MAX) + 1;
  unsigned long long magnitude = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(v[i] - '0');
    magnitude = magnitude > limit / 10 ? limit : std::min(limit, magnitude * 10 + digit);
  }
  if (negative) {
    return magnitude > static_cast<unsigned long long>(LONG_MAX) ? LONG_MIN : -static_cast<long>(magnitude);
  }
  return magnitude > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX : static_cast<long>(magnitude);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    return false;
  std::string_view sec = TrimBlanks(section);
  std::string_view k = TrimBlanks(key);
  // A key with '=' or a section with ']' would be written as a line that reads back as something else.
  if (k.empty() || k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';' ||
      sec.find(']') != std::string_view::npos)
    return false;

  std::lock_guard<std::mutex> lock(ProfileLock());
  std::optional<Profile> p = Load(path);
  if (!p)
    return false;
  const std::string valueBytes = Utf8ToCp949(value);
  const std::string nl = p->newline;

  std::optional<Range> r = FindSection(*p, sec);
  if (r) {
    if (std::optional<size_t> at = FindKey(*p, *r, k)) {
      Line& line = p->lines[*at];
      line.raw = line.raw.substr(0, line.valueStart) + valueBytes;
    } else {
      // New key goes after the section's last non-blank line, ahead of any blank separator lines.
      size_t insert = r->end;
      while (insert > r->begin && TrimBlanks(p->lines[insert - 1].raw).empty())
        --insert;
      if (insert > 0 && p->lines[insert - 1].ending.empty())
        p->lines[insert - 1].ending = nl;
      Line line = ParseLine(Utf8ToCp949(k) + "=" + valueBytes, nl);
      p->lines.insert(p->lines.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
    }
  } else {
    if (!p->lines.empty() && p->lines.back().ending.empty())
      p->lines.back().ending = nl;
    p->lines.push_back(ParseLine("[" + Utf8ToCp949(sec) + "]", nl));
    p->lines.push_back(ParseLine(Utf8ToCp949(k) + "=" + valueBytes, nl));
  }
  return WriteAtomically(path, Serialize(*p));
}

bool DeleteProfileKey(const std::string& path, std::string_view section, std::string_view key) {
  std::lock_guard<std::mutex> lock(ProfileLock());
  std::optional<Profile> p = Load(path);
  if (!p)
    return false;
  std::optional<Range> r = FindSection(*p, section);
  if (!r)
    return true;
  std::optional<size_t> at = FindKey(*p, *r, key);
  if (!at)
    return true;
  p->lines.erase(p->lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return WriteAtomically(path, Serialize(*p));
}

std::vector<std::string> GetProfileSections(const std::string& path) {
  std::lock_guard<std::mutex> lock(ProfileLock());
  std::vector<std::string> names;
  std::optional<Profile> p = Load(path);
  if (!p)
    return names;
  for (const Line& l : p->lines) {
    if (l.kind != LineKind::Section)
      continue;
    bool seen = false;
    for (const std::string& n : names)
      seen = seen || AsciiIEquals(n, l.name);
    if (!seen)
      names.push_back(l.name);
  }
  return names;
}

std::vector<std::string> GetProfileKeys(const std::string& path, std::string_view section) {
  std::lock_guard<std::mutex> lock(ProfileLock());
  std::vector<std::string> keys;
  std::optional<Profile> p = Load(path);
  if (!p)
    return keys;
  std::optional<Range> r = FindSection(*p, section);
  if (!r)
    return keys;
  for (size_t i = r->begin; i < r->end; ++i) {
    const Line& l = p->lines[i];
    if (l.kind != LineKind::Key)
      continue;
    bool seen = false;
    for (const std::string& n : keys)
      seen = seen || AsciiIEquals(n, l.name);
    if (!seen)
      keys.push_back(l.name);
  }
  return keys;
}

}  // namespace plat
