#pragma once
// Opening a document or a web page with the desktop's opener: a local path (made absolute) as a
// file URL, a web address only with http or https; any other scheme is refused. Nothing happens
// without a QGuiApplication.
#include <functional>
#include <string>

namespace olvix {

// Returns the URL handed to the opener, "" when nothing was opened.
std::string ShellOpen(const std::u16string& target);

// Replaces the desktop opener (tests); an empty function restores it. Returns the previous one.
using UrlOpener = std::function<void(const std::string& url)>;
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace olvix
