#include "platform/install/Autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"

namespace plat {
namespace {

// A string value of the entry: each backslash doubled, as the desktop-entry rules ask.
std::string StringValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '\\')
      value += "\\\\";
    else
      value += c;
  }
  return value;
}

// The Exec value: the program as one quoted argument (desktop-entry quoting: '"', '`', '$' and '\' get
// a backslash), then the string-value escape, and '%' doubled so it is not taken for a field code.
std::string ExecValue(const std::string& executable) {
  std::string quoted = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : StringValue(quoted)) {
    if (c == '%')
      value += "%%";
    else
      value += c;
  }
  return value;
}

// One path component that also reads back as one line of the entry.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return false;
  }
  return true;
}

// The lines every entry of `name` starts with.
std::string EntryHead(const std::string& name) {
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + name + "\n";
}

bool WriteEntry(const std::string& path, const std::string& entry) {
  return !path.empty() && MakeFolders(path.substr(0, path.rfind('/')), 0700) &&
         WriteFileAtomically(path, entry, 0644);
}

}  // namespace

std::string AutostartEntryPath(const std::string& name) {
  std::string cfg = ConfigHome();
  if (cfg.empty() || !IsPlainName(name))
    return {};
  return cfg + "/autostart/" + name + ".desktop";
}

bool WriteAutostartEntry(const std::string& name, const std::string& executable) {
  // A relative program would be looked up in PATH at login; a line break would end the entry early.
  if (executable.empty() || executable[0] != '/' || executable.find_first_of("\r\n") != std::string::npos)
    return false;
  // TryExec: a session whose program is gone (the package removed) does not try to start it.
  return WriteEntry(AutostartEntryPath(name), EntryHead(name) + "TryExec=" + StringValue(executable) +
                                                  "\nExec=" + ExecValue(executable) +
                                                  "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

bool HideAutostartEntry(const std::string& name) {
  return WriteEntry(AutostartEntryPath(name), EntryHead(name) + "Hidden=true\n");
}

bool RemoveAutostartEntry(const std::string& name) {
  std::string path = AutostartEntryPath(name);
  if (path.empty())
    return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool HasSystemAutostartEntry(const std::string& name) {
  if (!IsPlainName(name))
    return false;
  for (const std::string& dir : ConfigDirs()) {
    if (FileExists(dir + "/autostart/" + name + ".desktop"))
      return true;
  }
  return false;
}

bool SetAutoRun(bool enable, const std::string& program) {
  if (enable)
    return WriteAutostartEntry("tarvenix", program);
  return HasSystemAutostartEntry("tarvenix") ? HideAutostartEntry("tarvenix")
                                             : RemoveAutostartEntry("tarvenix");
}

}  // namespace plat
