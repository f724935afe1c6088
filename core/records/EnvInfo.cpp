/*
 * Fills the 60 fields of the configuration report from a settings snapshot and two INI files, then
 * packs them as a one-row table. FillFromSettings clears every field and writes each by its
 * 1-based report number, so the numbers it never sets (24, 26, 27, 40 to 51, 53, 60) go out empty.
 * MakeItemMsg copies the fields into one row in number order, and Field reads them back with the
 * same numbering.
 */
#include "core/records/EnvInfo.h"

#include <cstdint>
#include <string_view>

#include "core/settings/DurCfg.h"
#include "core/settings/ServiceTimeouts.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// Profile reads keep what a buffer of this many UTF-16 units holds (one unit for the terminator).
constexpr size_t kUserTypeBuffer = 64;
constexpr size_t kVersionBuffer = 520;

// Flags go out as the single characters "1" or "0".
std::string Flag(bool on) {
  return on ? "1" : "0";
}
std::string Number(long long value) {
  return plat::FormatC("%lld", value);
}

// A profile text as the wire gets it.
std::string ReadProfileWire(const std::u16string& path, std::string_view section, std::string_view key,
                            size_t bufferSize) {
  // A missing key reads as the empty default; the text is converted to CP949 only after the UTF-16
  // buffer has cut it.
  return plat::Utf16ToCp949(ReadProfileText(path, section, key, "", bufferSize));
}

}  // namespace

// The institution code is asked for once, before any field is written, and the same value fills
// fields 1 and 28.
void C환경정보::FillFromSettings(const CDurCfg& cfg) {
  const std::u16string adminCode = cfg.GetAdminCode();
  // Converts the report's 1-based numbering to the array index: set(1, ...) writes m_fields[0].
  auto set = [this](int number, std::string value) {
    m_fields[number - 1] = std::move(value);
  };

  // Clearing first keeps a second fill from carrying over values in the numbers this fill does not
  // set.
  for (auto& field : m_fields)
    field.clear();
  set(1, plat::Utf16ToCp949(adminCode));
  set(2, "C");
  set(3, plat::Utf16ToCp949(cfg.m_strHost1));
  set(4, Number(cfg.m_nPort1));
  set(5, plat::Utf16ToCp949(cfg.m_strHost2));
  set(6, Number(cfg.m_nPort2));
  const ServiceTimeouts timeouts = ServiceTimeoutsOf(cfg);
  set(7, Number(timeouts.answer.count()));
  set(8, Number(timeouts.connect.count()));
  // Minutes to milliseconds in 64 bits: a large Cert_Time must not wrap into a negative validity.
  set(9, Number(static_cast<long long>(cfg.m_nCertTime) * 60000LL));
  set(10, Flag(cfg.m_bStandardResultWindow));
  set(11, Flag(cfg.m_bStartCert));
  set(12, Flag(cfg.m_bWindowsStartRun));
  set(13, Number(cfg.m_nSyncDBClock));
  set(14, "0");
  set(15, Flag(cfg.m_bLog));
  set(16, Flag(cfg.m_bDebug));
  set(17, Flag(cfg.m_bBroker));
  set(18, plat::Utf16ToCp949(cfg.m_strBroHost1));
  set(19, Number(cfg.m_nBroPort1));
  set(20, plat::Utf16ToCp949(cfg.m_strComVersion));
  set(21, Flag(cfg.m_bDurSetting));
  set(22, Flag(cfg.m_bDeveloper));
  set(23, plat::Utf16ToCp949(GetModuleDirectory()));
  set(25, Flag(cfg.m_bSyncUser));
  set(28, plat::Utf16ToCp949(adminCode));
  set(29, Flag(cfg.m_sendDur.Login));
  set(30, Flag(cfg.m_sendDur.User));
  set(31, Flag(cfg.m_sendDur.ExitMsg));
  set(32, Flag(cfg.m_sendDur.RetryCycle != 0));
  set(33, Number(cfg.m_alimi.RetryCycle));
  set(34, Flag(cfg.m_alimi.ExitMsg));
  set(35, plat::Utf16ToCp949(cfg.m_alimi.LastMsgNo));
  set(36, Number(cfg.m_alimi.AlimiWinTimeout));
  set(37, ReadProfileWire(cfg.m_strSchedIniPath, "Alimi", "UserType", kUserTypeBuffer));
  set(38, Number(cfg.m_alimi.CheckMsg));
  set(39, Flag(cfg.m_alimi.UseAlimi));
  // Pairs report numbers with components; each version is read from that component's section of
  // Version.ini under key Version, and a missing entry gives an empty field.
  const struct {
    int number;
    int component;
  } versions[] = {
      {52, CDurCfg::kProgram}, {54, CDurCfg::kRefDb},  {55, CDurCfg::kHelp},
      {56, CDurCfg::kCert},    {57, CDurCfg::kMediDb}, {58, CDurCfg::kOrbalith},
  };
  for (const auto& v : versions) {
    set(v.number, ReadProfileWire(cfg.m_strVersionIniPath, CDurCfg::ComponentSection(v.component), "Version",
                                  kVersionBuffer));
  }
  // Field 59 is "1" when the component's default file exists in the module folder held by the
  // settings, "0" otherwise.
  const std::u16string companion =
      cfg.m_strModuleDir + plat::Utf8ToUtf16(CDurCfg::DefaultFileName(CDurCfg::kOrbalith));
  set(59, Flag(plat::FileExists(plat::Utf16ToUtf8(companion))));
}

// The row is reserved to 60 so the appends do not reallocate, and each field is copied into it;
// the returned table belongs to the caller.
std::unique_ptr<CItemMsg> C환경정보::MakeItemMsg() const {
  CStringArrayA row;
  row.Reserve(kFieldCount);
  for (const auto& field : m_fields)
    row.Add(field);
  auto item = std::make_unique<CItemMsg>();
  item->AddRow(row);
  return item;
}

const std::string& C환경정보::Field(int number) const {
  // A static empty string lets an out-of-range number return a reference: Field(0) and Field(61)
  // both give "".
  static const std::string kEmpty;
  if (number < 1 || number > kFieldCount)
    return kEmpty;
  return m_fields[number - 1];
}

}  // namespace core
