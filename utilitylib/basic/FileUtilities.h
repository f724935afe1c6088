#pragma once
// The file members of the utilities class: text files in the ANSI code page (CP949), copying,
// deleting, listing by wildcard and searching a folder list. Paths are UTF-16 at the interface and
// UTF-8 on disk.
#include <cstdint>
#include <string>

#include "automation/Variant.h"

namespace olvix {

// Creates the folder `folder` (one level) when its trimmed name is not empty; a failure there (an
// existing folder, a missing parent) is ignored.
void MakeFolderIgnoringFailure(const std::u16string& folder);

// Creates or replaces `path` with `text` and CR LF; run-time error 53 when it cannot be written.
void WriteTextLine(const std::u16string& path, const std::u16string& text);

// Reads the items of `path` (separated by commas or line ends; a quoted item keeps its commas and
// loses its quotes; blanks around an unquoted item go) into `items`, a one-dimensional array that
// grows to 0..k for k items, keeping what it held below (element 0 stays as it was). Run-time
// error 53 when the file cannot be opened.
void LoadItems(const std::u16string& path, automation::Variant& items);

// 1 when `from` was copied to `to` (an existing `to` is replaced unless `failIfExists`), else 0.
int32_t CopyFileTo(const std::u16string& from, const std::u16string& to, bool failIfExists);
// 1 when the file was deleted, else 0.
int32_t DeleteFileAt(const std::u16string& path);

// Names (not paths) in the folder of `pattern` whose name matches its last component ('*' and '?',
// ASCII case ignored, "*.*" every name), sorted, at most 10001, as an array from index 0; one
// empty name when nothing matches.
automation::Variant FindFiles(const std::u16string& pattern);

// The full path of `name` (with `extension` added when the name has none) in the first folder of
// the ';'-separated `folders` that holds it, or, when `folders` is empty, in the current folder or
// a folder of PATH; "" when none does or the path would not fit 259 characters.
std::u16string SearchFile(const std::u16string& folders, const std::u16string& name,
                          const std::u16string& extension);

}  // namespace olvix
