#include "diagnosis/ErrorLog.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/files/FileLookup.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace diag {
namespace {

// A line arrives in pieces of at most this many bytes, each handled as a line of its own.
constexpr size_t kPieceBytes = 1023;

bool IsAsciiDigits(std::u16string_view text, size_t count) {
  return text.size() == count &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool HasTxtExtension(std::string_view name) {
  return name.size() > 4 && plat::AsciiIEquals(name.substr(name.size() - 4), ".txt");
}

// The names of the folder's "*.txt" entries in the order a name-sorted folder listing gives them:
// letters compared as capitals, so "log_20240101.txt" comes before "log_20240101_1.txt".
std::vector<std::string> ListTextFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (HasTxtExtension(entry->d_name))
      names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = plat::AsciiUpper(a), ub = plat::AsciiUpper(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

// The fields of a line cut at TABs: a field may start with TABs itself, so two TABs in a row make no
// empty field, while a TAB at the end adds an empty last field.
std::vector<std::u16string_view> Fields(std::u16string_view line) {
  std::vector<std::u16string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    const size_t tab = line.find(u'\t', start + 1);
    if (tab == std::u16string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
    if (start == line.size())
      fields.emplace_back();
  }
  return fields;
}

// The usual leading-digits reading: blanks skipped, an optional sign, digits up to the first other
// character.
long LeadingNumber(std::u16string_view text) {
  return plat::ParseLeadingLong(plat::Utf16ToUtf8(text));
}

// Reads a file as text (CR LF ends a line) in pieces of at most kPieceBytes bytes, taking error lines
// until `limit` of them are taken. False when the file cannot be read.
bool ScanFile(const std::string& path, const std::u16string& date, int limit,
              std::vector<ErrorLogLine>& out) {
  // Anything else named like a log (a folder, a FIFO that would never answer) is passed over.
  const int fd = plat::OpenRegularFile(path);
  if (fd < 0)
    return false;
  int taken = 0;
  std::string piece;
  bool pendingCr = false;
  const auto handle = [&] {
    if (!piece.empty() && piece.back() == '\n')
      piece.pop_back();
    const std::u16string line = plat::Cp949ToUtf16(piece);
    piece.clear();
    const auto fields = Fields(line);
    if (fields.size() == 3 && LeadingNumber(fields[1]) == 2) {
      out.push_back({date, std::u16string(fields[2])});
      ++taken;
    }
    return taken < limit;
  };
  // Text mode: CR LF reads as LF; the piece ends after LF or when it is full.
  const auto add = [&](char c) {
    piece += c;
    return (c == '\n' || piece.size() >= kPieceBytes) ? handle() : true;
  };
  char buf[8192];
  bool more = true;
  ssize_t n;
  while (more && (n = ::read(fd, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; more && i < n; ++i) {
      const char c = buf[i];
      if (pendingCr) {
        pendingCr = false;
        if (c != '\n' && !(more = add('\r')))
          break;
      }
      if (c == '\r') {
        pendingCr = true;
        continue;
      }
      more = add(c);
    }
  }
  ::close(fd);
  if (more && pendingCr)
    more = add('\r');
  if (more && !piece.empty())
    handle();
  return true;
}

}  // namespace

std::vector<ErrorLogLine> ReadErrorLog(const std::string& installFolder, int nFiles) {
  std::vector<ErrorLogLine> lines;
  const auto folder = plat::FindPathNoCase(installFolder, "log");
  if (!folder || nFiles <= 0)
    return lines;
  const std::vector<std::string> names = ListTextFiles(*folder);
  int taken = 0;
  for (auto it = names.rbegin(); it != names.rend() && taken < nFiles; ++it, ++taken) {
    const std::u16string name = plat::Utf8ToUtf16(*it);
    const std::u16string date = name.size() > 4 ? name.substr(4, 8) : std::u16string();
    ScanFile(plat::JoinPath(*folder, *it), date, kErrorLinesPerFile, lines);
  }
  return lines;
}

std::optional<std::string> ErrorHelpCode(std::u16string_view message) {
  const size_t paren = message.rfind(u'(');
  const std::u16string_view rest = paren == std::u16string_view::npos ? message : message.substr(paren + 1);
  const std::u16string_view code = rest.substr(0, 5);
  if (!IsAsciiDigits(code, 5))
    return std::nullopt;
  return plat::Utf16ToUtf8(code);
}

std::optional<std::string> ErrorHelpTopic(const std::string& installFolder, std::u16string_view message) {
  const auto code = ErrorHelpCode(message);
  if (!code)
    return std::nullopt;
  auto topic = plat::FindPathNoCase(installFolder, "help/Errorcode_" + *code + ".htm");
  if (!topic || !plat::FileExists(*topic))
    return std::nullopt;
  return topic;
}

std::optional<std::string> ErrorLogFile(const std::string& installFolder, std::u16string_view date) {
  if (!IsAsciiDigits(date, 8))
    return std::nullopt;
  auto file = plat::FindPathNoCase(installFolder, "log/log_" + plat::Utf16ToUtf8(date) + ".txt");
  if (!file || !plat::FileExists(*file))
    return std::nullopt;
  return file;
}

}  // namespace diag
