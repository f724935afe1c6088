#include "platform/files/IniFile.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files/FileState.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace plat {
namespace {

enum class LineKind {
  Other,
  Section,
  Key
};

// One line of the file as it is on disk (bytes in the file's encoding, CP949 or UTF-8), with what it
// means. Delimiters ('[', ']', '=', blanks, quotes) never occur inside a CP949 double-byte character or
// a UTF-8 sequence, so the raw bytes can be split directly; names are compared only after conversion
// to UTF-8.
struct Line {
  std::string raw;     // without the line end
  std::string ending;  // "\r\n", "\n" or "" (last line without one)
  LineKind kind = LineKind::Other;
  std::string name;       // section or key name, UTF-8, blanks trimmed
  size_t valueStart = 0;  // key lines: offset just after '=' in raw
};

// The encoding of a file's text. The program writes CP949; an editor of today saves UTF-8, often with
// a byte order mark. Whatever is written into a file keeps the file's encoding (and its mark).
struct Encoding {
  bool utf8 = false;    // the text is UTF-8, not CP949
  bool marked = false;  // the file begins with UTF-8's byte order mark
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// File bytes in `encoding` as UTF-8 (malformed UTF-8 replaced character by character), and back.
std::string DecodeText(std::string_view bytes, Encoding encoding) {
  return encoding.utf8 ? Utf16ToUtf8(Utf8ToUtf16(bytes)) : Cp949ToUtf8(bytes);
}
std::string EncodeText(std::string_view utf8, Encoding encoding) {
  return encoding.utf8 ? Utf16ToUtf8(Utf8ToUtf16(utf8)) : Utf8ToCp949(utf8);
}

struct Profile {
  std::vector<Line> lines;
  std::string newline = "\r\n";  // what new lines end with: the file's own convention
  Encoding encoding;
};

Line ParseLine(std::string raw, std::string ending, Encoding encoding) {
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
    line.name = DecodeText(TrimBlanks(text.substr(1, close - 1)), encoding);
    return line;
  }
  size_t eq = line.raw.find('=');
  if (eq == std::string::npos)
    return line;
  std::string_view key = TrimBlanks(std::string_view(line.raw).substr(0, eq));
  if (key.empty())
    return line;
  line.kind = LineKind::Key;
  line.name = DecodeText(key, encoding);
  line.valueStart = eq + 1;
  return line;
}

bool IsAscii(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

// Whether the text of a file (after a byte order mark, when `marked`) is UTF-8, as an editor of today
// writes it, rather than CP949, the encoding the program writes; no CP949 file may be misread. A byte
// order mark says UTF-8; text well-formed in one of the two only is of that one.
// Short texts can be well-formed in both: "천호" in CP949 reads "õȣ" as UTF-8, and in UTF-8 it reads
// "泥쒗샇" as CP949. Such text is UTF-8 only when that reading holds no character of two UTF-8 bytes
// (U+0080 to U+07FF: Latin, Greek, Cyrillic letters), which is what CP949 Hangul reads as. Hangul and the
// other East Asian characters take three bytes or four, whose first bytes are CP949's hanja: CP949 text
// reads as such UTF-8 only when its first character beyond ASCII is a hanja.
bool ReadsAsUtf8(std::string_view text, bool marked) {
  if (marked)
    return true;
  if (IsAscii(text) || !IsUtf8(text))
    return false;
  if (!IsCp949(text))
    return true;
  // Well-formed UTF-8: a byte 0xC2 to 0xDF begins a character of two bytes.
  return std::none_of(text.begin(), text.end(), [](char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0xC2 && b <= 0xDF;
  });
}

Profile Parse(std::string_view file) {
  Profile p;
  p.encoding.marked = file.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  const std::string_view bytes = file.substr(p.encoding.marked ? kUtf8Mark.size() : 0);
  p.encoding.utf8 = ReadsAsUtf8(bytes, p.encoding.marked);
  bool sawEnding = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    std::string raw, ending;
    if (lf == std::string::npos) {
      raw = std::string(bytes.substr(pos));
      pos = bytes.size();
    } else {
      raw = std::string(bytes.substr(pos, lf - pos));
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
    p.lines.push_back(ParseLine(std::move(raw), std::move(ending), p.encoding));
  }
  return p;
}

// Value of a key line as the reader returns it: blanks trimmed, then one pair of matching quotes removed.
std::string ValueOf(const Line& line, Encoding encoding) {
  std::string_view v = TrimBlanks(std::string_view(line.raw).substr(line.valueStart));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return DecodeText(v, encoding);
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

// The files parsed last, each with the state it was read in. The settings are read key by key (dozens of
// keys at every start, some on worker threads), so a file is parsed again only once it has changed. A file
// read before its file system's clock moved a whole step past its times is not kept: a further change
// within that step could leave the same state (FileState.h), so it is read again each time until then.
class ParsedFiles {
 public:
  using Shared = std::shared_ptr<const Profile>;

  // The profile of `path`; an empty one when the file is missing, null when it cannot be read.
  Shared Load(const std::string& path) {
    const FileStates& states = *m_states.load();
    const std::optional<FileState> state = states.Of(path);
    if (!state)
      return Read(path);  // missing or not reachable: whatever reading it says
    {
      std::lock_guard<std::mutex> g(m_mu);
      for (const Entry& e : m_entries)
        if (e.path == path && e.state == *state)
          return e.profile;
    }
    // The clock is taken before the file is read, and after its state: whatever changes the file from
    // here on is stamped no earlier than this, so it leaves another state once this one tells later
    // changes; a change made before is in what is read.
    const timespec now = states.Now();
    Shared profile = Read(path);
    std::lock_guard<std::mutex> g(m_mu);
    std::erase_if(m_entries, [&](const Entry& e) { return e.path == path; });
    if (!profile || !TellsLaterChanges(*state, now) || &states != m_states.load())
      return profile;
    if (m_entries.size() >= kKept)
      m_entries.erase(m_entries.begin());
    m_entries.push_back(Entry{path, *state, profile});
    return profile;
  }

  void Use(FileStates& states) {
    std::lock_guard<std::mutex> g(m_mu);
    m_states = &states;
    m_entries.clear();
  }

 private:
  static constexpr size_t kKept = 8;

  static Shared Read(const std::string& path) {
    bool missing = false;
    std::optional<std::string> bytes = ReadWholeFile(path, &missing);
    if (!bytes)
      return missing ? std::make_shared<const Profile>() : nullptr;
    return std::make_shared<const Profile>(Parse(*bytes));
  }

  struct Entry {
    std::string path;
    FileState state;
    Shared profile;
  };
  std::atomic<FileStates*> m_states{&SystemFileStates()};
  std::mutex m_mu;
  std::vector<Entry> m_entries;  // oldest first
};

ParsedFiles& Files() {
  static ParsedFiles files;
  return files;
}

// Loads the file; a missing file is an empty profile. Null when the file exists but cannot be read.
std::shared_ptr<const Profile> Load(const std::string& path) {
  return Files().Load(path);
}

std::string Serialize(const Profile& p) {
  std::string text;
  for (const Line& l : p.lines) {
    text += l.raw;
    text += l.ending;
  }
  // The file must still read as written. A UTF-8 file without a mark that a written value would leave
  // reading as CP949 gets the mark; a CP949 file that would read as UTF-8 (its first character beyond
  // ASCII a hanja) is kept as UTF-8 with the mark, which holds every CP949 character.
  if (p.encoding.marked)
    return std::string(kUtf8Mark) + text;
  if (p.encoding.utf8)
    return IsAscii(text) || ReadsAsUtf8(text, false) ? text : std::string(kUtf8Mark) + text;
  return ReadsAsUtf8(text, false) ? std::string(kUtf8Mark) + Cp949ToUtf8(text) : text;
}

// Changes the file under the cross-process lock of its folder (UpdateFile): read, edit, replace. A
// symbolic link is followed so that the link itself stays.
bool Edit(const std::string& path, const std::function<bool(Profile&)>& edit) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  return UpdateFile(target, 0644, [&](std::string& bytes, bool) {
    Profile p = Parse(bytes);
    if (!edit(p))
      return false;
    bytes = Serialize(p);
    return true;
  });
}

// A section or key name that has a CP949 form: it reads back as the same name from the file.
bool HasCp949Form(std::string_view name) {
  return Cp949ToUtf8(Utf8ToCp949(name)) == name;
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

std::optional<std::string> Lookup(const std::string& path, std::string_view section, std::string_view key) {
  std::shared_ptr<const Profile> p = Load(path);
  if (!p)
    return std::nullopt;
  std::optional<Range> r = FindSection(*p, section);
  if (!r)
    return std::nullopt;
  std::optional<size_t> k = FindKey(*p, *r, key);
  if (!k)
    return std::nullopt;
  return ValueOf(p->lines[*k], p->encoding);
}

}  // namespace

void UseFileStates(FileStates* states) {
  Files().Use(states ? *states : SystemFileStates());
}

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view def) {
  std::optional<std::string> value = Lookup(path, section, key);
  return value ? *value : std::string(def);
}

long GetProfileInt(const std::string& path, std::string_view section, std::string_view key, long def) {
  std::optional<std::string> text = Lookup(path, section, key);
  return text ? ParseLeadingLong(*text) : def;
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

  // A name without a CP949 form would be written as '?' and never be found again.
  if (!HasCp949Form(sec) || !HasCp949Form(k))
    return false;

  return Edit(path, [&](Profile& profile) {
    Profile* p = &profile;
    const std::string nl = p->newline;
    const std::string valueBytes = EncodeText(value, p->encoding);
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
        Line line = ParseLine(EncodeText(k, p->encoding) + "=" + valueBytes, nl, p->encoding);
        p->lines.insert(p->lines.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
      }
    } else {
      if (!p->lines.empty() && p->lines.back().ending.empty())
        p->lines.back().ending = nl;
      p->lines.push_back(ParseLine("[" + EncodeText(sec, p->encoding) + "]", nl, p->encoding));
      p->lines.push_back(ParseLine(EncodeText(k, p->encoding) + "=" + valueBytes, nl, p->encoding));
    }
    return true;
  });
}

bool DeleteProfileKey(const std::string& path, std::string_view section, std::string_view key) {
  {
    // Nothing to delete: the file is as asked without being written (or locked).
    std::shared_ptr<const Profile> p = Load(path);
    if (!p)
      return false;
    std::optional<Range> r = FindSection(*p, section);
    if (!r || !FindKey(*p, *r, key))
      return true;
  }
  bool gone = false;
  const bool written = Edit(path, [&](Profile& p) {
    std::optional<Range> r = FindSection(p, section);
    std::optional<size_t> at = r ? FindKey(p, *r, key) : std::nullopt;
    if (!at) {
      gone = true;  // another process removed it meanwhile
      return false;
    }
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
  });
  return written || gone;
}

std::vector<std::string> GetProfileSections(const std::string& path) {
  std::vector<std::string> names;
  std::shared_ptr<const Profile> p = Load(path);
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

std::vector<ProfileEntry> ReadProfileEntries(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes)
    return {};
  const Profile p = Parse(*bytes);
  std::vector<ProfileEntry> entries;
  std::vector<std::string> sections;
  for (const Line& l : p.lines) {
    if (l.kind != LineKind::Section ||
        std::any_of(sections.begin(), sections.end(),
                    [&](const std::string& n) { return AsciiIEquals(n, l.name); }))
      continue;
    sections.push_back(l.name);
    const Range r = *FindSection(p, l.name);
    std::vector<std::string> keys;
    for (size_t i = r.begin; i < r.end; ++i) {
      const Line& k = p.lines[i];
      if (k.kind != LineKind::Key || std::any_of(keys.begin(), keys.end(), [&](const std::string& n) {
            return AsciiIEquals(n, k.name);
          }))
        continue;
      keys.push_back(k.name);
      entries.push_back(ProfileEntry{l.name, k.name, ValueOf(k, p.encoding)});
    }
  }
  return entries;
}

std::vector<std::string> GetProfileKeys(const std::string& path, std::string_view section) {
  std::vector<std::string> keys;
  std::shared_ptr<const Profile> p = Load(path);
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
