#pragma once
// The controls of the settings window (dialog 102) by their numbers, shared by the form and the window.
// The controls of the settings' keys are numbered in the key table (core/settings/SettingKeys.h), which
// makes them; the names below are those that the form's rules and the tests name.
#include "core/settings/SettingKeys.h"

namespace shell::cfgctl {

// Shown only: what Version.ini records of the reference database.
inline constexpr int kRefDbFileName = 1030;
inline constexpr int kRefDbVersion = 1014;

// The controls of the keys.
inline constexpr int kHost1 = core::SettingControlId("Server", "Host1");
inline constexpr int kPort1 = core::SettingControlId("Server", "Port1");
inline constexpr int kHost2 = core::SettingControlId("Server", "Host2");
inline constexpr int kPort2 = core::SettingControlId("Server", "Port2");
inline constexpr int kBroHost1 = core::SettingControlId("Broker", "BRO_Host1");
inline constexpr int kBroPort1 = core::SettingControlId("Broker", "BRO_Port1");
inline constexpr int kBroker = core::SettingControlId("Broker", "Broker");
inline constexpr int kTimeOutConnect = core::SettingControlId("Server", "TimeOut_Connect");
inline constexpr int kTimeOut = core::SettingControlId("Server", "TimeOut");
inline constexpr int kCertTime = core::SettingControlId("Option", "Cert_Time");
inline constexpr int kSyncDbClock = core::SettingControlId("Option", "SyncDB_Clock");
inline constexpr int kStartCert = core::SettingControlId("Option", "Start_Cert");
inline constexpr int kLog = core::SettingControlId("Log", "Log");
inline constexpr int kWindowsStartRun = core::SettingControlId("Option", "Windows_Start_Run");
inline constexpr int kStandardResultWindow = core::SettingControlId("Option", "Standard_Result_Window");
inline constexpr int kLedOnOff = core::SettingControlId("Option", "LEDONOFF");
inline constexpr int kOldVio = core::SettingControlId("Option", "OldVio");
inline constexpr int kSyncUser = core::SettingControlId("SyncDB", "User");
inline constexpr int kSendRetryCycle = core::SettingControlId("SendDur", "RetryCycle");
inline constexpr int kSendUser = core::SettingControlId("SendDur", "User");
inline constexpr int kSendLogin = core::SettingControlId("SendDur", "Login");
inline constexpr int kSendExitMsg = core::SettingControlId("SendDur", "ExitMsg");
inline constexpr int kAlimiRetryCycle = core::SettingControlId("Alimi", "RetryCycle");
inline constexpr int kAlimiWinTimeout = core::SettingControlId("Alimi", "AlimiWinTimeout");
inline constexpr int kUseAlimi = core::SettingControlId("Alimi", "UseAlimi");

// The automatic login: check box, path (read-only), the button that chooses it, password, and the
// labels of path and password.
inline constexpr int kCertAutoLogin = 1040;
inline constexpr int kCertPath = 1072;
inline constexpr int kSelectCertificate = 1097;
inline constexpr int kCertPassword = 1073;
inline constexpr int kCertPathLabel = 1129;
inline constexpr int kCertPasswordLabel = 1131;

// The switch between the compact and the full layout.
inline constexpr int kFullMenu = 1039;

// Buttons.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

}  // namespace shell::cfgctl
