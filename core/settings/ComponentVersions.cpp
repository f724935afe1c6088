// The component part of the settings: which components are synchronised, under which Version.ini
// section and default file name, and the versions, file names and hashes Version.ini records for them.
#include <array>
#include <string_view>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/text/StringArray.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramNames.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// A Version.ini value keeps at most this many UTF-16 units, less one (see ReadProfileText).
constexpr size_t kVersionBuffer = 260;

constexpr std::array<std::string_view, CDurCfg::kComponentCount> kSections = {
    "DURMASTERDB", "TARVENIX", "HELP", "CERT", "ORBALITH", "MEDIDB"};
// Executables carry no extension and the help topics are a folder (see the component name table).
constexpr std::array<std::string_view, CDurCfg::kComponentCount> kDefaultFileNames = {
    "m.db", plat::installed::kResidentProgram, "help", "ViViru.der", "orbalith", "medi.db"};

bool WriteWide(const std::u16string& path, std::string_view section, std::string_view key,
               std::u16string_view value) {
  return plat::WriteProfileString(plat::Utf16ToUtf8(path), section, key, plat::Utf16ToUtf8(value));
}

}  // namespace

std::string_view CDurCfg::ComponentSection(int index) {
  if (index < 0 || index >= kComponentCount)
    return {};
  return kSections[static_cast<size_t>(index)];
}

std::string_view CDurCfg::DefaultFileName(int index) {
  if (index < 0 || index >= kComponentCount)
    return {};
  return kDefaultFileNames[static_cast<size_t>(index)];
}

int CDurCfg::ComponentIndex(std::string_view section) {
  for (int i = 0; i < kComponentCount; ++i) {
    if (kSections[static_cast<size_t>(i)] == section)
      return i;
  }
  return -1;
}

void CDurCfg::LoadVersionIni() {
  m_arrVersion.clear();
  m_arrFileName.clear();
  m_arrHash.clear();
  const std::u16string& ini = m_strVersionIniPath;
  for (int i = 0; i < kComponentCount; ++i) {
    const std::string_view section = kSections[static_cast<size_t>(i)];
    const std::u16string defaultName = plat::Utf8ToUtf16(kDefaultFileNames[static_cast<size_t>(i)]);
    std::u16string version = ReadProfileText(
        ini, section, "Version", i == kProgram ? plat::Utf16ToUtf8(CDurCfg::kDefaultProgramVersion) : "0",
        kVersionBuffer);
    if (i == kProgram && !IsProgramVersion(version))
      version = CDurCfg::kDefaultProgramVersion;
    m_arrVersion.push_back(std::move(version));
    std::u16string fileName =
        ReadProfileText(ini, section, "FileName", plat::Utf16ToUtf8(defaultName), kVersionBuffer);
    // The name is joined to the program folder: anything but a plain file name falls back.
    m_arrFileName.push_back(plat::IsPlainName(fileName) ? std::move(fileName) : defaultName);
    m_arrHash.push_back(ReadProfileText(ini, section, "HashValue", "", kVersionBuffer));
  }
  m_strRefDbFileName = m_arrFileName[kRefDb];
  m_strRefDbPath = m_strModuleDir + m_strRefDbFileName;
  m_strRefDbPathUtf8 = plat::Utf16ToUtf8(m_strRefDbPath);
  m_strRefDbVersion = m_arrVersion[kRefDb];
  m_strRefDbHash = m_arrHash[kRefDb];
}

bool CDurCfg::IsProgramVersion(std::u16string_view version) {
  return version.size() == 6 && version.compare(0, 2, u"03") == 0;
}

std::u16string CDurCfg::GetVersion(int index) const {
  return GetStringAt(m_arrVersion, index);
}

namespace {
bool SetByName(std::vector<std::u16string>& array, std::string_view section, std::u16string_view text) {
  int index = CDurCfg::ComponentIndex(section);
  if (index < 0 || static_cast<size_t>(index) >= array.size())
    return false;
  array[static_cast<size_t>(index)] = text;
  return true;
}
}  // namespace

bool CDurCfg::SetVersionByName(std::string_view section, std::u16string_view text) {
  return SetByName(m_arrVersion, section, text);
}
bool CDurCfg::SetFileNameByName(std::string_view section, std::u16string_view text) {
  return SetByName(m_arrFileName, section, text);
}
bool CDurCfg::SetHashByName(std::string_view section, std::u16string_view text) {
  return SetByName(m_arrHash, section, text);
}

FileInfoRecorded CDurCfg::PutFileInfo(const SFileInfo& info, std::string_view section,
                                      std::u16string_view versionFolder, std::u16string_view fileName) {
  if (ComponentIndex(section) < 0 || !plat::IsPlainName(versionFolder) || !plat::IsPlainName(fileName)) {
    g_durLogger.Log("CDurCfg::PutFileInfo() refused: " + std::string(section) + " " +
                        plat::Utf16ToUtf8(versionFolder) + " " + plat::Utf16ToUtf8(fileName),
                    nullptr, LOG_ERROR);
    return FileInfoRecorded::kNothing;
  }
  g_durLogger.Log("CDurCfg::PutFileInfo() start", nullptr, LOG_DEBUG);
  g_durLogger.Log("Version : " + plat::Utf16ToUtf8(info.Version), nullptr, LOG_DEBUG);

  // Version.ini first: it is what the next load and the sync read. The members change only once it is
  // written, so a failure there leaves the settings as they were. The package's own record follows;
  // a failure there is reported too (the component is recorded, its package record is not).
  bool ok = WriteWide(m_strVersionIniPath, section, "FileName", fileName);
  ok = ok && WriteWide(m_strVersionIniPath, section, "HashValue", info.HashValue);
  ok = ok && WriteWide(m_strVersionIniPath, section, "Version", info.Version);
  if (!ok) {
    g_durLogger.Log("CDurCfg::PutFileInfo() could not write " + plat::Utf16ToUtf8(m_strVersionIniPath),
                    nullptr, LOG_ERROR);
    return FileInfoRecorded::kNothing;
  }
  SetVersionByName(section, info.Version);
  SetFileNameByName(section, fileName);
  SetHashByName(section, info.HashValue);

  const std::u16string path =
      m_strDownloadDir + plat::Utf8ToUtf16(section) + u"/" + std::u16string(versionFolder) + u"/FileInfo.ini";
  ok = WriteWide(path, "General", "Dir", info.Dir);
  ok = ok && WriteWide(path, "General", "FileName", info.FileName);
  ok = ok && WriteWide(path, "General", "Version", info.Version);
  ok = ok && WriteWide(path, "General", "HashValue", info.HashValue);
  ok = ok && WriteWide(path, "General", "FileSize", info.FileSize);
  if (!ok) {
    g_durLogger.Log("CDurCfg::PutFileInfo() could not write " + plat::Utf16ToUtf8(path), nullptr, LOG_ERROR);
    return FileInfoRecorded::kComponentOnly;
  }
  g_durLogger.Log("CDurCfg::PutFileInfo() end", nullptr, LOG_DEBUG);
  return FileInfoRecorded::kAll;
}

}  // namespace core
