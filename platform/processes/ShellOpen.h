#pragma once
// The shell's "open" verb: hands a web address or a local file or folder to the desktop's opener,
// which picks the browser, viewer or file manager. The opener is started directly with the target as
// its one argument (no shell, so nothing in the target is interpreted) and is not waited for; it gets
// the standard descriptors only, as every program the process starts (Process.h).
#include <string>
#include <string_view>

namespace plat {

// True for an http or https address (scheme in any case) with more than the scheme and without blanks
// or control characters.
bool IsWebAddress(std::string_view target);
// The same for https only: the addresses of the service's pages that the program itself shows.
bool IsHttpsAddress(std::string_view target);

// True for what may be opened: an http or https address without blanks or control characters, or the
// absolute path of an existing file or folder.
bool IsShellOpenTarget(std::string_view target);

// Starts `opener` (an absolute path, or a name looked up on the PATH) with `target` as its only
// argument. False when the target is refused or the opener could not be started; what the opener does
// afterwards is not reported.
bool ShellOpen(const std::string& target, const std::string& opener = "xdg-open");

}  // namespace plat
