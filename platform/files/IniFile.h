#pragma once
// INI profile functions with the semantics the settings files are written for: sections and keys
// are matched case-insensitively, blanks and one pair of surrounding quotes are stripped from values,
// defaults apply only to missing keys, integers are read from their leading digits. Paths and
// returned/accepted texts are UTF-8.
//
// The program writes its files in CP949; a file an editor saved in UTF-8 (with or without a byte order
// mark) reads whole all the same: a file's bytes tell its encoding (see ReadProfileEntries), and a
// write keeps it (and the mark). A file that a written value would leave reading in the other encoding
// gets the mark (a CP949 one is then kept in UTF-8): it still reads as written.
//
// Several programs share the files: every write is one read-modify-write under the cross-process lock
// of the file's folder (plat::UpdateFile), so concurrent writers never lose each other's keys. A file
// marked read-only is refused, never replaced; a written file keeps its mode.
//
// A parsed file is used again while the file keeps the state it was read in, once that state can tell
// every later change (platform/files/FileState.h): on file systems that keep whole seconds, a file changed
// within the last two seconds is read again at each call.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class FileStates;

// Returns the value of [section] key, or `def` when the file, the section or the key is missing.
// A key present with an empty value returns "".
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view def);

// Reads the value's optional sign and leading decimal digits ("12abc" -> 12, "abc" -> 0);
// `def` only when the key is missing.
long GetProfileInt(const std::string& path, std::string_view section, std::string_view key, long def);

// Writes [section] key=value in the file's encoding (a new file: CP949), creating the file and the
// section when needed and leaving every other line unchanged. Refuses (returns false, writes nothing) when
// section, key or value holds CR or LF, when the section or key name has no CP949 form, or when the file may
// not be written.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Removes one key; returns true when the file is as asked afterwards.
bool DeleteProfileKey(const std::string& path, std::string_view section, std::string_view key);

// Section names in file order, and the keys of one section in file order.
std::vector<std::string> GetProfileSections(const std::string& path);
std::vector<std::string> GetProfileKeys(const std::string& path, std::string_view section);

// One key of a file and its value, as GetProfileString reads it.
struct ProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};
// Every key of the file, section by section in file order, each once (of a section or key named twice,
// the first, as the functions above read it). Empty when the file is missing or cannot be read.
//
// How every function here reads a file: one written in UTF-8, as an editor of today writes one, is
// read as UTF-8; any other as CP949, as the program's own files are. UTF-8 is a file that begins with
// UTF-8's byte order mark, or whose bytes are well-formed UTF-8, not all ASCII and either not
// well-formed CP949 or, read as UTF-8, without a character of U+0080 to U+07FF (the Latin, Greek and
// Cyrillic letters that CP949 Hangul would read as): a CP949 file is never read as UTF-8 unless its first
// character beyond ASCII is a hanja.
std::vector<ProfileEntry> ReadProfileEntries(const std::string& path);

// Where the profile functions learn a file's state and its file system's time, which decide when a file
// parsed before may be used again: `states`, or the system's when null (as at start). Forgets every file
// parsed before. For tests of file systems with coarse times; `states` must outlive its use.
void UseFileStates(FileStates* states);

}  // namespace plat
