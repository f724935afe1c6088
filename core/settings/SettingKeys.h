#pragma once
// Every key of "tarvenix.ini" and "Sched.ini" that the settings object reads or writes, each declared
// once (SettingKey.h tells what a row holds). The loads read every row of their file; each save writes
// the rows it owns in the order of the table; the first run fills in the rows with a first-run text;
// the settings window shows the rows with a control, in their places; the diagnosis program reads an
// installation's settings through the same rows.
//
// A new setting is a member of CDurCfg and a row here; the window shows it when the row gives it a
// control.
#include <cstddef>
#include <span>
#include <string_view>

#include "core/settings/DurCfg.h"
#include "core/settings/SettingKey.h"

namespace core {

// "tarvenix.ini" in the order SaveIni writes its keys, then its keys that other saves or nobody write;
// then "Sched.ini" in the order SaveSched writes its keys (the [Alimi] keys in the order the first run
// writes them).
inline constexpr SettingKey kSettingKeys[] = {
    {.section = "Server",
     .key = "Host1",
     .field = Field<&CDurCfg::m_strHost1>(),
     .savedBy = SavedBy::kSaveIni,
     .control =
         {.id = 1017, .label = u"기준 DB 서버", .area = SettingArea::kServers, .line = 0, .width = 22}},
    {.section = "Server",
     .key = "Port1",
     .field = Field<&CDurCfg::m_nPort1>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1001, .area = SettingArea::kServers, .line = 0, .column = 1}},
    {.section = "Server",
     .key = "Host2",
     .field = Field<&CDurCfg::m_strHost2>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1034, .label = u"DUR 서버", .area = SettingArea::kServers, .line = 1, .width = 22}},
    {.section = "Server",
     .key = "Port2",
     .field = Field<&CDurCfg::m_nPort2>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1033, .area = SettingArea::kServers, .line = 1, .column = 1}},
    {.section = "Option",
     .key = "Cert_Time",
     .field = Field<&CDurCfg::m_nCertTime>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1005,
                 .label = u"공인인증주기",
                 .unit = u"분",
                 .area = SettingArea::kTimes,
                 .line = 2,
                 .width = 4}},
    {.section = "Option",
     .key = "Standard_Result_Window",
     .field = Field<&CDurCfg::m_bStandardResultWindow>(),
     .def = "1",
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1022, .label = u"표준 팝업창 표시", .area = SettingArea::kPopup, .line = 0}},
    {.section = "Option",
     .key = "Start_Cert",
     .field = Field<&CDurCfg::m_bStartCert>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1019, .label = u"시작시 공인인증창 표시", .area = SettingArea::kStartup, .line = 0}},
    {.section = "Option",
     .key = "LEDONOFF",
     .field = SwitchField<&CDurCfg::m_bLedOnOff>(),
     .def = "1",
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1119,
                 .label = u"정보아이콘 점멸 ON/OFF",
                 .area = SettingArea::kPopup,
                 .line = 1,
                 .readOnlyView = true}},
    {.section = "Option",
     .key = "OldVio",
     .field = SwitchField<&CDurCfg::m_bOldVio>(),
     .def = "0",
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1142,
                 .label = u"구 팝업창사용",
                 .area = SettingArea::kPopup,
                 .line = 2,
                 .readOnlyView = true}},
    {.section = "Option",
     .key = "Windows_Start_Run",
     .field = Field<&CDurCfg::m_bWindowsStartRun>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1023, .label = u"로그인시 자동실행", .area = SettingArea::kStartup, .line = 2}},
    // Saved within its range as well.
    {.section = "Option",
     .key = "SyncDB_Clock",
     .field = Field<&CDurCfg::m_nSyncDBClock>(),
     .read = NumberRead::kProfileInteger,
     .def = "3",
     .range = SettingRange{0, 23},
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1087,
                 .label = u"24시간 가동 컴퓨터용 예약시각",
                 .unit = u"시 ( 0 ~ 23 )",
                 .area = SettingArea::kClock,
                 .line = 0,
                 .width = 3}},
    {.section = "Server",
     .key = "TimeOut",
     .field = Field<&CDurCfg::m_nTimeOut>(),
     .def = "10000",
     .range = SettingRange{3000, 30000},
     .savedBy = SavedBy::kSaveIni,
     .control =
         {.id = 1013, .label = u"소켓 Timeout", .unit = u"mS", .area = SettingArea::kTimes, .line = 1}},
    {.section = "Server",
     .key = "TimeOut_Connect",
     .field = Field<&CDurCfg::m_nTimeOutConnect>(),
     .def = "5000",
     .range = SettingRange{5000, 20000},
     .savedBy = SavedBy::kSaveIni,
     .control =
         {.id = 1012, .label = u"연결 Timeout", .unit = u"mS", .area = SettingArea::kTimes, .line = 0}},
    {.section = "Log",
     .key = "Log",
     .field = Field<&CDurCfg::m_bLog>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1016, .label = u"로그생성", .area = SettingArea::kStartup, .line = 1}},
    {.section = "Broker",
     .key = "Broker",
     .field = Field<&CDurCfg::m_bBroker>(),
     .savedBy = SavedBy::kSaveIni,
     .control =
         {.id = 1002, .label = u"Broker와 연결", .area = SettingArea::kServers, .line = 3, .column = 1}},
    {.section = "Broker",
     .key = "BRO_Host1",
     .field = Field<&CDurCfg::m_strBroHost1>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1029, .label = u"BROKER", .area = SettingArea::kServers, .line = 2, .width = 22}},
    {.section = "Broker",
     .key = "BRO_Port1",
     .field = Field<&CDurCfg::m_nBroPort1>(),
     .savedBy = SavedBy::kSaveIni,
     .control = {.id = 1028, .area = SettingArea::kServers, .line = 2, .column = 1}},
    // The build date: written, never read.
    {.section = "Com",
     .key = "Version",
     .field = Field<&CDurCfg::m_strComVersion>(),
     .loaded = false,
     .savedBy = SavedBy::kSaveIni},

    // The automatic login: its own save, and its own controls in the window.
    {.section = "Option",
     .key = "UseCertAutoLogin",
     .field = SwitchField<&CDurCfg::m_bUseCertAutoLogin>(),
     .savedBy = SavedBy::kSaveCertOptions},
    {.section = "Option",
     .key = "ComCertPath",
     .field = Field<&CDurCfg::m_strComCertPath>(),
     .savedBy = SavedBy::kSaveCertOptions},
    {.section = "Option",
     .key = "ComKeyPath",
     .field = Field<&CDurCfg::m_strComKeyPath>(),
     .savedBy = SavedBy::kSaveCertOptions},
    {.section = "Option",
     .key = "ComKeyPW",
     .field = Field<&CDurCfg::m_strComKeyPW>(),
     .savedBy = SavedBy::kSaveCertOptions},

    // Read only: the window does not show them, so saving leaves them as the administrator wrote them.
    {.section = "Server",
     .key = "MaxBodyLength",
     .field = Field<&CDurCfg::m_nMaxBodyLength>(),
     .def = "16777216",
     .range = SettingRange{1 << 20, 256 << 20}},
    {.section = "Log", .key = "Debug", .field = Field<&CDurCfg::m_bDebug>()},
    {.section = "Menu", .key = "DurSetting", .field = Field<&CDurCfg::m_bDurSetting>()},
    {.section = "Menu", .key = "Developer", .field = Field<&CDurCfg::m_bDeveloper>()},
    // Written by the tray menu's own save.
    {.section = "Menu", .key = "UserMenuSetting", .field = Field<&CDurCfg::m_strUserMenuSetting>()},
    {.section = "Server", .key = "MediInfoURL", .field = Field<&CDurCfg::m_strMediInfoUrl>()},
    {.section = "Option", .key = "SupportTel", .field = Field<&CDurCfg::m_strSupportTel>()},
    {.section = "Server", .key = "PortalURL", .field = Field<&CDurCfg::m_strPortalUrl>()},

    {.file = SettingFile::kSched,
     .section = "SyncDB",
     .key = "User",
     .field = Field<&CDurCfg::m_bSyncUser>(),
     .read = NumberRead::kProfileInteger,
     .def = "1",
     .savedBy = SavedBy::kSaveSched,
     .control = {.id = 1026, .label = u"청구 S/W 요구시", .area = SettingArea::kSync, .line = 0}},

    {.file = SettingFile::kSched,
     .section = "SendDur",
     .key = "Login",
     .field = Field<&CDurCfg::m_sendDur, &SendOptions::Login>(),
     .read = NumberRead::kProfileInteger,
     .def = "1",
     .savedBy = SavedBy::kSaveSched,
     .control = {.id = 1018, .label = u"시작시", .area = SettingArea::kResend, .line = 1, .column = 1}},
    {.file = SettingFile::kSched,
     .section = "SendDur",
     .key = "User",
     .field = Field<&CDurCfg::m_sendDur, &SendOptions::User>(),
     .read = NumberRead::kProfileInteger,
     .def = "1",
     .savedBy = SavedBy::kSaveSched,
     .control = {.id = 1031, .label = u"청구 S/W 요구시", .area = SettingArea::kResend, .line = 1}},
    {.file = SettingFile::kSched,
     .section = "SendDur",
     .key = "ExitMsg",
     .field = Field<&CDurCfg::m_sendDur, &SendOptions::ExitMsg>(),
     .read = NumberRead::kProfileInteger,
     .def = "1",
     .savedBy = SavedBy::kSaveSched,
     .control = {.id = 1036, .label = u"종료시 메세지 표시", .area = SettingArea::kResend, .line = 2}},
    {.file = SettingFile::kSched,
     .section = "SendDur",
     .key = "RetryCycle",
     .field = Field<&CDurCfg::m_sendDur, &SendOptions::RetryCycle>(),
     .read = NumberRead::kProfileInteger,
     .def = "10",
     .range = SettingRange{1, 30},
     .savedBy = SavedBy::kSaveSched,
     .control = {.id = 1027,
                 .label = u"서버 접속 재시도 주기",
                 .unit = u"분",
                 .area = SettingArea::kResend,
                 .line = 0,
                 .width = 4}},

    {.file = SettingFile::kSched,
     .section = "Alimi",
     .key = "RetryCycle",
     .field = Field<&CDurCfg::m_alimi, &AlimiOptions::RetryCycle>(),
     .read = NumberRead::kProfileInteger,
     .def = "60",
     .range = SettingRange{60, 120},
     .savedBy = SavedBy::kSaveSched,
     .firstRun = "60",
     .control = {.id = 1032,
                 .label = u"서버 접속 재시도 주기",
                 .unit = u"분",
                 .area = SettingArea::kNotice,
                 .line = 0,
                 .width = 4}},
    {.file = SettingFile::kSched,
     .section = "Alimi",
     .key = "ExitMsg",
     .field = Field<&CDurCfg::m_alimi, &AlimiOptions::ExitMsg>(),
     .read = NumberRead::kProfileInteger,
     .def = "1",
     .savedBy = SavedBy::kSaveSched,
     .firstRun = "1"},
    // Written by the notice fetch.
    {.file = SettingFile::kSched,
     .section = "Alimi",
     .key = "LastMsgNo",
     .field = Field<&CDurCfg::m_alimi, &AlimiOptions::LastMsgNo>(),
     .firstRun = "00000000000"},
    {.file = SettingFile::kSched,
     .section = "Alimi",
     .key = "AlimiWinTimeout",
     .field = Field<&CDurCfg::m_alimi, &AlimiOptions::AlimiWinTimeout>(),
     .read = NumberRead::kProfileInteger,
     .def = "3",
     .range = SettingRange{3, 30},
     .savedBy = SavedBy::kSaveSched,
     .firstRun = "3",
     .control = {.id = 1035,
                 .label = u"알리미 윈도우 Timeout",
                 .unit = u"분",
                 .area = SettingArea::kNotice,
                 .line = 1,
                 .width = 4}},
    // Read by the notice fetch and the settings report from the file.
    {.file = SettingFile::kSched, .section = "Alimi", .key = "UserType", .loaded = false, .firstRun = "U"},
    // Written by the notifier.
    {.file = SettingFile::kSched,
     .section = "Alimi",
     .key = "CheckMsg",
     .field = Field<&CDurCfg::m_alimi, &AlimiOptions::CheckMsg>(),
     .read = NumberRead::kProfileInteger,
     .def = "0",
     .firstRun = "0"},
    {.file = SettingFile::kSched,
     .section = "Alimi",
     .key = "UseAlimi",
     .field = Field<&CDurCfg::m_alimi, &AlimiOptions::UseAlimi>(),
     .read = NumberRead::kProfileInteger,
     .def = "1",
     .savedBy = SavedBy::kSaveSched,
     .firstRun = "1",
     .control = {.id = 1037, .label = u"알리미 사용", .area = SettingArea::kNotice, .line = 2}},
};

// Whether no two rows of `keys` name one control of the settings window. The window finds a row's box by
// its number and saves what that box holds: two rows of one number would show and save one value for
// both.
constexpr bool ControlIdsAreUnique(std::span<const SettingKey> keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t j = i + 1; j < keys.size(); ++j) {
      if (keys[i].control.id != 0 && keys[i].control.id == keys[j].control.id)
        return false;
    }
  }
  return true;
}
static_assert(ControlIdsAreUnique(kSettingKeys),
              "two rows of the key table name one control of the settings window");

// The row of [section] key (exact names), or null.
constexpr const SettingKey* FindSettingKey(std::string_view section, std::string_view key,
                                           std::span<const SettingKey> keys = kSettingKeys) {
  for (const SettingKey& k : keys) {
    if (k.section == section && k.key == key)
      return &k;
  }
  return nullptr;
}

// The row of [section] key; a key the table does not hold stops the compilation.
consteval const SettingKey& KnownSettingKey(std::string_view section, std::string_view key) {
  const SettingKey* k = FindSettingKey(section, key);
  if (k == nullptr)
    throw "the key table holds no such key";
  return *k;
}

// The number of the settings window's control of [section] key; a key the window does not show stops
// the compilation.
consteval int SettingControlId(std::string_view section, std::string_view key) {
  const int id = KnownSettingKey(section, key).control.id;
  if (id == 0)
    throw "the settings window shows no such key";
  return id;
}

}  // namespace core
