/*
 * Checks what may be handed to a desktop opener and starts it. IsWebAddress accepts http or https
 * with any letter case and refuses blanks and control characters. IsShellOpenTarget also accepts
 * the absolute path of an existing file or folder. ShellOpen applies that check and resolves the
 * opener, then launches it through StartProcess without waiting for it.
 */
#include "platform/processes/ShellOpen.h"

#include <QStandardPaths>
#include <QString>

#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "platform/processes/Process.h"
#include "platform/text/Text.h"

namespace plat {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && AsciiIEquals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsWebAddress(std::string_view target) {
  const size_t rest = StartsWithNoCase(target, "https://") ? 8 : StartsWithNoCase(target, "http://") ? 7 : 0;
  if (rest == 0 || target.size() == rest)
    return false;
  // The scan covers the scheme as well, and its bound of 0x20 catches space, tab and newline.
  for (unsigned char c : target) {
    if (c <= 0x20 || c == 0x7F)
      return false;
  }
  return true;
}

bool IsHttpsAddress(std::string_view target) {
  return IsWebAddress(target) && StartsWithNoCase(target, "https://");
}

bool IsShellOpenTarget(std::string_view target) {
  if (IsWebAddress(target))
    return true;
  if (target.empty() || target.front() != '/' || target.find('\0') != std::string_view::npos)
    return false;
  const std::string path(target);
  return FileExists(path) || FolderExists(path);
}

bool ShellOpen(const std::string& target, const std::string& opener) {
  if (!IsShellOpenTarget(target) || opener.empty())
    return false;
  // A bare name is looked up on the PATH; the opener is started as every program is (StartProcess).
  const std::string path = opener.find('/') != std::string::npos
                               ? opener
                               : QStandardPaths::findExecutable(QString::fromStdString(opener)).toStdString();
  // When findExecutable finds nothing it gives an empty path, which StartProcess refuses with -1.
  return StartProcess(path, {target}) != -1;
}

}  // namespace plat
