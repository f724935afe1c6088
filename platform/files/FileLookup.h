#pragma once
// File look-ups that match names ASCII-case-insensitively, for names that the programs and their data
// spell differently ("tarvenix.ini" and "TARVENIX.INI", "Version.ini" and "version.ini"). Paths are
// UTF-8; only ASCII letters fold, every other byte must match exactly.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The existing path of `relative` under `folder`: each '/'-separated component of `relative` is
// matched ASCII-case-insensitively against the entries of the folder above it, an exact spelling
// winning over other spellings, and otherwise the first spelling in byte order. None when a component
// is missing, empty, "." or "..".
std::optional<std::string> FindPathNoCase(const std::string& folder, std::string_view relative);

}  // namespace plat
