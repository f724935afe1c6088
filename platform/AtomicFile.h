#pragma once
// Replacing a whole file so that a reader, or a crash, never sees half of it: the bytes go to a
// temporary file in the same folder, which is given `mode`, flushed to disk and renamed over `path`.
// On failure the temporary file is removed and `path` is left as it was.
#include <string>
#include <string_view>

namespace plat {

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace plat
