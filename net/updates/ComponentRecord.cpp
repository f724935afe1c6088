/*
 * Keeps Version.ini's version record per component. VersionFloor raises a known version to the
 * recorded Version and to the recorded highest version. RecordInstalledPackage writes a package's
 * file info, then sets the highest-version key when nothing recorded exceeds the package.
 */
#include "net/updates/ComponentRecord.h"

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "net/updates/VersionOrder.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

namespace {

// Version.ini's text of `key` for component `index`; empty when there is none, or for the program a
// text that is no version of it.
std::u16string Recorded(const std::string& versionIni, int index, const char* key) {
  std::u16string text =
      plat::Utf8ToUtf16(plat::GetProfileString(versionIni, CDurCfg::ComponentSection(index), key, ""));
  // For the program, a recorded text that IsProgramVersion rejects counts as no record and cannot
  // raise the floor.
  if (index == CDurCfg::kProgram && !CDurCfg::IsProgramVersion(text))
    text.clear();
  return text;
}

// An empty version never replaces the floor; otherwise the higher wins, e.g. floor "1.2" and
// version "1.3" give "1.3".
void Raise(std::u16string& floor, const std::u16string& version) {
  if (!version.empty() && VersionLess(floor, version))
    floor = version;
}

}  // namespace

// An empty `known` yields the higher of the two records, or empty when neither exists.
std::u16string VersionFloor(int index, std::u16string_view known) {
  const std::string versionIni = plat::Utf16ToUtf8(g_cfgDur->m_strVersionIniPath);
  std::u16string floor(known);
  Raise(floor, Recorded(versionIni, index, "Version"));
  Raise(floor, Recorded(versionIni, index, kHighestVersionKey));
  return floor;
}

bool RecordInstalledPackage(const std::string& who, int index, const SFileInfo& info,
                            std::u16string_view versionFolder, std::u16string_view fileName) {
  const std::string section(CDurCfg::ComponentSection(index));
  const std::string package = section + " " + plat::Utf16ToUtf8(info.Version);
  // On kNothing, false is returned and the highest-version key is left alone; kComponentOnly is
  // logged but recording continues.
  switch (g_cfgDur.PutFileInfo(info, section, versionFolder, fileName)) {
    case FileInfoRecorded::kNothing:
      g_durLogger.Log("[ERR]" + who + package + " installed but not recorded: Version.ini was not written",
                      nullptr, LOG_ERROR, core::rc::kReplaceFailed);
      return false;
    case FileInfoRecorded::kComponentOnly:
      g_durLogger.Log("[ERR]" + who + package +
                          " installed and recorded in Version.ini; only its FileInfo.ini was not written",
                      nullptr, LOG_ERROR);
      break;
    case FileInfoRecorded::kAll:
      break;
  }
  const std::string versionIni = plat::Utf16ToUtf8(g_cfgDur->m_strVersionIniPath);
  // The key is written only when no record exceeds the new version and the stored key differs.
  // Installing 2.0 over a key of 3.0 gives a floor of 3.0, so 3.0 stays.
  if (VersionFloor(index, u"") == info.Version &&
      Recorded(versionIni, index, kHighestVersionKey) != info.Version &&
      !plat::WriteProfileString(versionIni, section, kHighestVersionKey, plat::Utf16ToUtf8(info.Version)))
    g_durLogger.Log(
        "[ERR]" + who + package + " is not kept as the highest version: Version.ini was not written", nullptr,
        LOG_ERROR);
  // A failed write of the highest-version key is only logged; the package still counts as
  // recorded.
  return true;
}

}  // namespace net
