/*
 * Implements the file members: writing and reading CP949 text files, copying, deleting, listing a
 * folder by wildcard and finding a file through a folder list. UTF-16 paths become UTF-8 for the
 * system calls. WriteTextLine and LoadItems raise run-time errors on failure, while the other
 * functions answer 0 or an empty result. FindFiles tests names with WildcardMatch, and CopyFileTo
 * and SearchFile use IsRegularFile, whose error-code overload keeps filesystem errors from
 * throwing.
 */
#include "utilitylib/basic/FileUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "automation/RuntimeError.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace olvix {
namespace {

namespace fs = std::filesystem;
using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;
using automation::SafeArray;
using automation::Variant;
using automation::VarType;

// FindFiles keeps at most this many names after sorting. SearchFile answers "" for a found path
// longer than kLongestPath.
constexpr size_t kMostNames = 10001;
constexpr size_t kLongestPath = 259;

fs::path PathOf(const std::u16string& text) {
  return fs::path(plat::Utf16ToUtf8(text));
}

// Only ASCII letters are folded; Hangul and other letters must match exactly.
char16_t Fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool WildcardMatch(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*" || pattern == u"*")
    return true;
  // This is a greedy match that backtracks to the last '*'. star records where that star is, and
  // resume records the name position it last tried, so each mismatch lets the star take one more
  // character. For "a*c" against "abbc", the star grows until 'c' lines up with the last
  // character.
  size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size();
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

void MakeFolderIgnoringFailure(const std::u16string& folder) {
  const std::u16string trimmed = plat::TrimBlanks16(folder);
  if (!trimmed.empty())
    ::mkdir(plat::Utf16ToUtf8(trimmed).c_str(), 0777);  // a failure is no error here
}

void WriteTextLine(const std::u16string& path, const std::u16string& text) {
  // As FileLoad: what is there but is no file to write (a folder, a FIFO, a device) is error 75, and
  // nothing is waited on; any other failure is error 53.
  const int error = plat::WriteRegularFile(plat::Utf16ToUtf8(path), plat::Utf16ToCp949(text) + "\r\n");
  if (error != 0)
    RaiseRuntimeError(error == EINVAL ? RuntimeErrorNumber::kPathFileAccess
                                      : RuntimeErrorNumber::kFileNotFound);
}

void LoadItems(const std::u16string& path, Variant& items) {
  // A missing file is error 53; one that is there but cannot be read as a file (a folder, a FIFO, no
  // permission) is error 75, and nothing is waited on.
  bool missing = false;
  const std::optional<std::string> read = plat::ReadWholeFile(plat::Utf16ToUtf8(path), &missing);
  if (!read)
    RaiseRuntimeError(missing ? RuntimeErrorNumber::kFileNotFound : RuntimeErrorNumber::kPathFileAccess);
  const std::string& bytes = *read;
  std::vector<Variant> kept;
  // Only a one-dimensional array keeps its elements. Any other value starts empty, so element 0
  // becomes an empty Variant.
  if (items.type() == VarType::Array && items.Array().dimensions() == 1)
    kept = items.Array().elements();
  size_t count = 0;
  const auto isBlank = [](char c) {
    return c == ' ' || c == '\t';
  };
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && isBlank(bytes[i]))
      ++i;
    std::string item;
    if (i < bytes.size() && bytes[i] == '"') {
      const size_t close = bytes.find('"', i + 1);
      // A quoted item runs to the next quote or, when the quote is never closed, to the end of the
      // file. A quote cannot be escaped inside it.
      item = bytes.substr(i + 1, (close == std::string::npos ? bytes.size() : close) - i - 1);
      i = close == std::string::npos ? bytes.size() : close + 1;
      while (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n')
        ++i;  // whatever follows the closing quote up to the separator is not part of the item
    } else {
      const size_t start = i;
      while (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n')
        ++i;
      item = bytes.substr(start, i - start);
      while (!item.empty() && isBlank(item.back()))
        item.pop_back();
    }
    // A final line end adds no empty item. An empty line between two lines, though, yields an
    // empty item.
    if (i < bytes.size()) {  // the separator: a comma, or one line end (CR LF, CR or LF)
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
      ++i;
    }
    // Items go to indexes 1..count. For the bytes a, "b,c" CR LF d, this gives 1="a", 2="b,c" and
    // 3="d".
    ++count;
    if (kept.size() < count + 1)
      kept.resize(count + 1);
    kept[count] = Variant(plat::Cp949ToUtf16(item));
  }
  // An empty file leaves items untouched, even when it is not an array.
  if (count == 0)
    return;
  // Elements held beyond the last item are dropped.
  kept.resize(count + 1);  // the array ends at the last item, as a re-dimension keeping contents does
  SafeArray array({{0, static_cast<uint32_t>(kept.size())}});
  array.elements() = std::move(kept);
  items = Variant(std::move(array));
}

int32_t CopyFileTo(const std::u16string& from, const std::u16string& to, bool failIfExists) {
  // A missing source or a folder gives 0 before any copy is tried.
  if (!IsRegularFile(PathOf(from)))
    return 0;
  std::error_code ec;
  const bool copied =
      fs::copy_file(PathOf(from), PathOf(to),
                    failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
  return copied && !ec ? 1 : 0;
}

int32_t DeleteFileAt(const std::u16string& path) {
  const fs::path target = PathOf(path);
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is removed as a link while a real
  // folder gives 0. A missing path ends in a failed unlink and 0.
  if (fs::is_directory(fs::symlink_status(target, ec)))
    return 0;
  return ::unlink(target.c_str()) == 0 ? 1 : 0;
}

Variant FindFiles(const std::u16string& pattern) {
  const size_t slash = pattern.rfind(u'/');
  const std::u16string folder =
      slash == std::u16string::npos ? u"." : pattern.substr(0, slash == 0 ? 1 : slash);
  const std::u16string wanted = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
  std::vector<std::u16string> names;
  std::error_code ec;
  // An error opening or reading the folder silently ends the listing with the names found so far.
  for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string name = plat::Utf8ToUtf16(it->path().filename().string());
    if (!wanted.empty() && WildcardMatch(wanted, name))
      names.push_back(name);
  }
  // Names sort by UTF-16 code unit, so upper-case ASCII comes before lower-case. The cut to
  // kMostNames keeps the first names in that order.
  std::sort(names.begin(), names.end());
  if (names.size() > kMostNames)
    names.resize(kMostNames);
  if (names.empty())
    names.emplace_back();
  SafeArray array({{0, static_cast<uint32_t>(names.size())}});
  for (size_t i = 0; i < names.size(); ++i)
    array.elements()[i] = Variant(names[i]);
  return Variant(std::move(array));
}

std::u16string SearchFile(const std::u16string& folders, const std::u16string& name,
                          const std::u16string& extension) {
  if (name.empty())
    return {};
  std::u16string file = name;
  const size_t lastSlash = file.rfind(u'/');
  // The extension is added only when no '.' follows the last slash, so "a.b/c" gets it and "c.txt"
  // does not.
  if (file.find(u'.', lastSlash == std::u16string::npos ? 0 : lastSlash) == std::u16string::npos)
    file += extension;
  std::vector<std::string> places;
  // A name starting with '/' is tried as it stands, through one empty place.
  if (file.find(u'/') != std::u16string::npos && file.front() == u'/') {
    places.emplace_back();
  } else if (!plat::TrimBlanks16(folders).empty()) {
    // The <= also reads the part after the last ';'. Blank parts are skipped.
    for (size_t begin = 0; begin <= folders.size();) {
      size_t end = folders.find(u';', begin);
      if (end == std::u16string::npos)
        end = folders.size();
      const std::u16string part = plat::TrimBlanks16(std::u16string_view(folders).substr(begin, end - begin));
      if (!part.empty())
        places.push_back(plat::Utf16ToUtf8(part));
      begin = end + 1;
    }
  } else {
    places.push_back(".");
    if (const char* path = std::getenv("PATH")) {
      const std::string list = path;
      for (size_t begin = 0; begin <= list.size();) {
        size_t end = list.find(':', begin);
        if (end == std::string::npos)
          end = list.size();
        if (end > begin)
          places.push_back(list.substr(begin, end - begin));
        begin = end + 1;
      }
    }
  }
  for (const std::string& place : places) {
    const fs::path candidate = place.empty() ? PathOf(file) : fs::path(place) / PathOf(file);
    if (!IsRegularFile(candidate))
      continue;
    std::error_code ec;
    const std::u16string found = plat::Utf8ToUtf16(fs::absolute(candidate, ec).lexically_normal().string());
    // The first folder that holds a regular file decides. A path that is too long gives "" without
    // trying later folders.
    return found.size() > kLongestPath ? std::u16string() : found;
  }
  return {};
}

}  // namespace olvix
