#pragma once
// The controls of the settings window (dialog 102) by their numbers, shared by the form and the window.
namespace shell::cfgctl {

// Edit boxes.
inline constexpr int kRefDbFileName = 1030;  // shown only
inline constexpr int kRefDbVersion = 1014;   // shown only
inline constexpr int kHost1 = 1017;
inline constexpr int kPort1 = 1001;
inline constexpr int kHost2 = 1034;
inline constexpr int kPort2 = 1033;
inline constexpr int kBroHost1 = 1029;
inline constexpr int kBroPort1 = 1028;
inline constexpr int kTimeOutConnect = 1012;
inline constexpr int kTimeOut = 1013;
inline constexpr int kCertTime = 1005;
inline constexpr int kSyncDbClock = 1087;
inline constexpr int kSendRetryCycle = 1027;
inline constexpr int kAlimiRetryCycle = 1032;
inline constexpr int kAlimiWinTimeout = 1035;
inline constexpr int kCertPath = 1072;  // read-only
inline constexpr int kCertPassword = 1073;

// Check boxes.
inline constexpr int kBroker = 1002;
inline constexpr int kStartCert = 1019;
inline constexpr int kLog = 1016;
inline constexpr int kWindowsStartRun = 1023;
inline constexpr int kStandardResultWindow = 1022;
inline constexpr int kLedOnOff = 1119;
inline constexpr int kOldVio = 1142;
inline constexpr int kSyncUser = 1026;
inline constexpr int kSendUser = 1031;
inline constexpr int kSendLogin = 1018;
inline constexpr int kSendExitMsg = 1036;
inline constexpr int kUseAlimi = 1037;
inline constexpr int kFullMenu = 1039;
inline constexpr int kCertAutoLogin = 1040;

// Buttons.
inline constexpr int kSelectCertificate = 1097;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// Labels of the automatic-login controls.
inline constexpr int kCertPathLabel = 1129;
inline constexpr int kCertPasswordLabel = 1131;

// The edit boxes that take digits only.
inline constexpr int kNumberEdits[] = {kPort1,           kPort2,          kBroPort1,    kTimeOutConnect,
                                       kTimeOut,         kCertTime,       kSyncDbClock, kSendRetryCycle,
                                       kAlimiRetryCycle, kAlimiWinTimeout};

}  // namespace shell::cfgctl
