#include "shell/settings/DurConfigForm.h"

#include <climits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "net/certificates/CertManager.h"
#include "net/certificates/CertPassword.h"
#include "platform/files/FilesSnapshot.h"
#include "platform/network/TcpClient.h"
#include "platform/text/Text.h"
#include "platform/threads/Messages.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "shell/settings/ConfigControlIds.h"

namespace shell {

using namespace cfgctl;

namespace {

// The data controls that the read-only view disables.
constexpr int kDataControls[] = {kRefDbFileName,
                                 kRefDbVersion,
                                 kHost1,
                                 kPort1,
                                 kHost2,
                                 kPort2,
                                 kBroHost1,
                                 kBroPort1,
                                 kBroker,
                                 kTimeOutConnect,
                                 kTimeOut,
                                 kCertTime,
                                 kStartCert,
                                 kWindowsStartRun,
                                 kLog,
                                 kStandardResultWindow,
                                 kSyncUser,
                                 kSendRetryCycle,
                                 kSendUser,
                                 kSendLogin,
                                 kSendExitMsg,
                                 kAlimiRetryCycle,
                                 kAlimiWinTimeout,
                                 kUseAlimi,
                                 kSyncDbClock};
// The automatic-login controls: shown in the full layout only.
constexpr int kCertControls[] = {kCertAutoLogin,     kCertPathLabel,     kCertPath,
                                 kSelectCertificate, kCertPasswordLabel, kCertPassword};

std::u16string Number(long long value) {
  return plat::Utf8ToUtf16(plat::FormatC("%lld", value));
}

// A number box's text read as the unsigned value the window holds: leading blanks, then the leading
// digits; an empty or non-numeric text is 0 and a value beyond 32 bits saturates.
uint32_t ToUnsigned(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
    ++i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    if (value > UINT32_MAX)
      return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

int ToInt(std::u16string_view text) {
  const uint32_t value = ToUnsigned(text);
  return value > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// A number box's value brought into the range in which the settings keep its key (the key table's own
// range, core/settings/SettingRanges.h), so that the window saves what a load of the files would keep.
uint32_t InKeyRange(uint32_t value, const core::SettingRange& range) {
  return static_cast<uint32_t>(range.Clamp(value));
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

CDurConfigForm::CDurConfigForm(ConfigServices services) : m_services(std::move(services)) {
  for (int id : kDataControls)
    m_enabled[id] = true;
  m_enabled[kRefDbFileName] = false;
  m_enabled[kRefDbVersion] = false;
}

void CDurConfigForm::Open() {
  m_services.settings.Initialize();
  const std::shared_ptr<const core::CDurCfg> snapshot = m_services.settings.Get();
  snapshot->CreateFolders();
  const std::u16string adminCode = snapshot->GetAdminCode();
  core::AdoptSavedAdminCode(adminCode);
  Load(*snapshot, adminCode);
}

void CDurConfigForm::Load(const core::CDurCfg& cfg, const std::u16string& adminCode) {
  m_loaded = cfg;
  m_text[kRefDbFileName] = cfg.m_strRefDbFileName;
  m_text[kRefDbVersion] = cfg.m_strRefDbVersion;
  m_text[kHost1] = cfg.m_strHost1;
  m_text[kPort1] = Number(cfg.m_nPort1);
  m_text[kHost2] = cfg.m_strHost2;
  m_text[kPort2] = Number(cfg.m_nPort2);
  m_text[kBroHost1] = cfg.m_strBroHost1;
  m_text[kBroPort1] = Number(cfg.m_nBroPort1);
  m_text[kTimeOutConnect] = Number(cfg.m_nTimeOutConnect);
  m_text[kTimeOut] = Number(cfg.m_nTimeOut);
  m_text[kCertTime] = Number(cfg.m_nCertTime);
  m_text[kSyncDbClock] = Number(cfg.m_nSyncDBClock);
  m_text[kSendRetryCycle] = Number(cfg.m_sendDur.RetryCycle);
  m_text[kAlimiRetryCycle] = Number(cfg.m_alimi.RetryCycle);
  m_text[kAlimiWinTimeout] = Number(cfg.m_alimi.AlimiWinTimeout);
  m_check[kBroker] = cfg.m_bBroker;
  m_check[kStartCert] = cfg.m_bStartCert;
  m_check[kLog] = cfg.m_bLog;
  m_check[kWindowsStartRun] = cfg.m_bWindowsStartRun;
  m_check[kStandardResultWindow] = cfg.m_bStandardResultWindow;
  m_check[kLedOnOff] = cfg.m_bLedOnOff != 0;
  m_check[kOldVio] = cfg.m_bOldVio != 0;
  m_check[kSyncUser] = cfg.m_bSyncUser;
  m_check[kSendUser] = cfg.m_sendDur.User;
  m_check[kSendLogin] = cfg.m_sendDur.Login;
  m_check[kSendExitMsg] = cfg.m_sendDur.ExitMsg;
  m_check[kUseAlimi] = cfg.m_alimi.UseAlimi;
  m_check[kCertAutoLogin] = cfg.m_bUseCertAutoLogin == 1;
  m_check[kFullMenu] = false;

  m_certPath = cfg.m_strComCertPath;
  m_keyPath = cfg.m_strComKeyPath;
  m_text[kCertPath] = plat::Utf8ToUtf16(m_certPath);
  m_password.Wipe();
  m_savedPasswordUsable = false;
  if (cfg.m_bUseCertAutoLogin == 1 && !cfg.m_strComKeyPW.empty()) {
    // The saved password is only tried here, never kept or shown: the box shows the placeholder.
    net::SecretString saved;
    const net::CryptoToolkit* toolkit = m_services.cert ? m_services.cert->Toolkit() : nullptr;
    m_savedPasswordUsable = toolkit && net::DecryptCertPassword(*toolkit, cfg.m_strComKeyPW, saved,
                                                                m_services.cert->SavedPasswordKeyPath());
    saved.Wipe();
    if (!m_savedPasswordUsable)
      Message(kDecryptFailedText);
  }

  m_adminLayout = adminCode.size() >= 3 && adminCode[2] == u'9';
  SetLayout(m_adminLayout ? Layout::Compact : Layout::Full);
}

std::u16string CDurConfigForm::Text(int id) const {
  if (id == kCertPassword)
    return {};
  auto it = m_text.find(id);
  return it == m_text.end() ? std::u16string() : it->second;
}

void CDurConfigForm::SetText(int id, std::u16string text) {
  // The shown-only boxes and the certificate path are not the user's to change.
  if (id == kCertPassword || id == kCertPath || id == kRefDbFileName || id == kRefDbVersion)
    return;
  m_text[id] = std::move(text);
}

bool CDurConfigForm::Checked(int id) const {
  auto it = m_check.find(id);
  return it != m_check.end() && it->second;
}

void CDurConfigForm::SetChecked(int id, bool checked) {
  m_check[id] = checked;
}

bool CDurConfigForm::SetPassword(std::string_view typed) {
  return m_password.Assign(typed);
}

bool CDurConfigForm::KeepsSavedPassword() const {
  return Checked(kCertAutoLogin) && m_savedPasswordUsable;
}

bool CDurConfigForm::Enabled(int id) const {
  auto it = m_enabled.find(id);
  return it == m_enabled.end() || it->second;
}

bool CDurConfigForm::Visible(int id) const {
  auto it = m_visible.find(id);
  return it == m_visible.end() || it->second;
}

std::u16string CDurConfigForm::Caption(int id) const {
  if (id == kCancel)
    return m_cancelCaption;
  if (id == kOk)
    return u"저장 종료";
  return {};
}

void CDurConfigForm::SetLayout(Layout layout) {
  m_layout = layout;
  const bool compact = layout == Layout::Compact;
  // The switch back to the compact layout stays at hand once the institution code asked for it.
  m_visible[kFullMenu] = m_adminLayout;
  m_check[kFullMenu] = !compact && m_adminLayout;
  m_visible[kOldVio] = !compact;
  for (int id : kCertControls)
    m_visible[id] = !compact;
  ArrangeControls();
}

void CDurConfigForm::ArrangeControls() {
  const bool autoLogin = Checked(kCertAutoLogin);
  if (m_loaded.m_bDurSetting) {
    const bool broker = Checked(kBroker);
    for (int id : {kHost1, kPort1, kHost2, kPort2})
      m_enabled[id] = !broker;
    for (int id : {kBroHost1, kBroPort1})
      m_enabled[id] = broker;
    m_enabled[kSyncDbClock] = true;
    // The login period does not apply to the automatic login.
    m_enabled[kCertTime] = !autoLogin;
    m_enabled[kCertAutoLogin] = true;
    m_enabled[kSelectCertificate] = autoLogin;
    m_enabled[kCertPassword] = autoLogin;
    m_visible[kOk] = true;
    m_cancelCaption = u"취소";
  } else {
    for (int id : kDataControls)
      m_enabled[id] = false;
    // Nothing of the automatic login could be saved here either.
    for (int id : {kCertAutoLogin, kSelectCertificate, kCertPassword})
      m_enabled[id] = false;
    m_visible[kOk] = false;
    m_cancelCaption = u"확인";
  }
  m_enabled[kLedOnOff] = true;
  m_enabled[kOldVio] = true;
}

void CDurConfigForm::OnSettingChanged() {
  ArrangeControls();
}

void CDurConfigForm::OnFullMenu() {
  SetLayout(Checked(kFullMenu) ? Layout::Full : Layout::Compact);
}

void CDurConfigForm::ForgetCertificate() {
  m_certPath.clear();
  m_keyPath.clear();
  m_text[kCertPath].clear();
  m_password.Wipe();
  m_savedPasswordUsable = false;
}

void CDurConfigForm::OnCertAutoLogin() {
  if (!Checked(kCertAutoLogin))
    ForgetCertificate();
  ArrangeControls();
}

void CDurConfigForm::OnSelectCertificate() {
  if (!Checked(kCertAutoLogin))
    return;
  std::string certPath;
  std::string keyPath;
  const int result =
      m_services.cert ? m_services.cert->SetCertAutoLogin(certPath, keyPath) : core::rc::kNotLoggedIn;
  if (result != 0) {
    Message(kNoCertPathText);
    return;
  }
  // The saved password belongs to the certificate it was saved with.
  if (certPath != m_certPath || keyPath != m_keyPath)
    m_savedPasswordUsable = false;
  m_certPath = std::move(certPath);
  m_keyPath = std::move(keyPath);
  m_text[kCertPath] = plat::Utf8ToUtf16(m_certPath);
}

bool CDurConfigForm::PortsValid() const {
  for (int id : {kPort1, kPort2, kBroPort1}) {
    if (!Enabled(id))
      continue;
    if (!plat::TcpClient::IsPort(ToInt(Text(id))))
      return false;
  }
  return true;
}

void CDurConfigForm::StoreControls(core::CDurCfg& cfg) const {
  cfg.m_strHost1 = Text(kHost1);
  cfg.m_nPort1 = ToInt(Text(kPort1));
  cfg.m_strHost2 = Text(kHost2);
  cfg.m_nPort2 = ToInt(Text(kPort2));
  cfg.m_strBroHost1 = Text(kBroHost1);
  cfg.m_nBroPort1 = ToInt(Text(kBroPort1));
  cfg.m_bBroker = Checked(kBroker);
  cfg.m_nTimeOutConnect = InKeyRange(ToUnsigned(Text(kTimeOutConnect)), core::kTimeOutConnectRange);
  cfg.m_nTimeOut = InKeyRange(ToUnsigned(Text(kTimeOut)), core::kTimeOutRange);
  cfg.m_nCertTime = ToInt(Text(kCertTime));
  cfg.m_bStartCert = Checked(kStartCert);
  cfg.m_bLog = Checked(kLog);
  cfg.m_bWindowsStartRun = Checked(kWindowsStartRun);
  cfg.m_bStandardResultWindow = Checked(kStandardResultWindow);
  cfg.m_bLedOnOff = Checked(kLedOnOff) ? 1 : 0;
  cfg.m_bOldVio = Checked(kOldVio) ? 1 : 0;
  cfg.m_nSyncDBClock = ToInt(Text(kSyncDbClock));  // OnOK has refused anything outside the key's range
  cfg.m_bSyncUser = Checked(kSyncUser);
  cfg.m_sendDur.RetryCycle = InKeyRange(ToUnsigned(Text(kSendRetryCycle)), core::kResendCycleRange);
  cfg.m_sendDur.User = Checked(kSendUser);
  cfg.m_sendDur.Login = Checked(kSendLogin);
  cfg.m_sendDur.ExitMsg = Checked(kSendExitMsg);
  cfg.m_alimi.RetryCycle = InKeyRange(ToUnsigned(Text(kAlimiRetryCycle)), core::kAlimiRetryCycleRange);
  cfg.m_alimi.AlimiWinTimeout =
      static_cast<int>(InKeyRange(ToUnsigned(Text(kAlimiWinTimeout)), core::kAlimiWinTimeoutRange));
  cfg.m_alimi.UseAlimi = Checked(kUseAlimi);
}

bool CDurConfigForm::SaveAndPublish(const std::function<bool(core::CDurCfg&)>& change) {
  // The two files and the published settings change together or not at all: a file that may not be
  // written refuses the save before anything is written, and a write that fails half-way puts back
  // what was written.
  const auto current = m_services.settings.Get();
  const plat::FilesSnapshot files(
      {plat::Utf16ToUtf8(current->m_strIniPath), plat::Utf16ToUtf8(current->m_strSchedIniPath)});
  const bool saved = files.MayChangeAll() && m_services.settings.Update([&](core::CDurCfg& cfg) {
    const bool ok = change(cfg) && cfg.SaveIni() && cfg.SaveSched();
    if (!ok && !files.Restore())
      core::g_durLogger.Log("the settings files could not be put back as they were", nullptr,
                            core::LOG_ERROR);
    return ok;
  });
  if (!saved)
    Message(kSaveFailedText);
  return saved;
}

bool CDurConfigForm::OnOK() {
  if (!core::kSyncDbClockRange.Contains(ToUnsigned(Text(kSyncDbClock)))) {
    Message(kSyncClockText);
    return false;
  }
  if (!PortsValid()) {
    Message(kPortText);
    return false;
  }

  // What becomes of the automatic login: nothing (kept as saved), new options, or off.
  struct CertOptions {
    bool use = false;
    std::string certPath, keyPath, password;
  };
  std::optional<CertOptions> certOptions;
  bool dropLogin = false;
  if (Checked(kCertAutoLogin)) {
    if (m_certPath.empty()) {
      Message(kNoCertificateText);
      return false;
    }
    if (m_password.empty() && m_savedPasswordUsable) {
      // The saved password stays; the options are already saved.
    } else {
      std::string_view typed = m_password.view();
      while (!typed.empty() && IsBlank(typed.front()))
        typed.remove_prefix(1);
      while (!typed.empty() && IsBlank(typed.back()))
        typed.remove_suffix(1);
      const net::SecretString password(typed);
      const int valid = m_services.cert ? m_services.cert->ValidatePwd(m_certPath, m_keyPath, password)
                                        : core::rc::kNotLoggedIn;
      if (valid != 0) {
        m_password.Wipe();
        Message(valid == net::CryptoStatus::kExpiredError ? kExpiredCertText : kWrongPasswordText);
        return false;
      }
      if (password.empty()) {
        Message(kNoPasswordText);
        return false;
      }
      std::string encrypted;
      if (m_services.cert && m_services.cert->Toolkit() &&
          net::EncryptCertPassword(*m_services.cert->Toolkit(), password, encrypted,
                                   m_services.cert->SavedPasswordKeyPath())) {
        certOptions = CertOptions{true, m_certPath, m_keyPath, std::move(encrypted)};
        dropLogin = true;
      } else {
        Message(kEncryptFailedText);
      }
    }
  } else if (m_loaded.m_bUseCertAutoLogin == 1) {
    certOptions = CertOptions{};
  }

  const core::CDurCfg loaded = m_loaded;
  core::CDurCfg stored;
  const bool saved = SaveAndPublish([&](core::CDurCfg& cfg) {
    bool ok = true;
    if (certOptions) {
      ok &= cfg.SaveCertOptions(certOptions->use, plat::Utf8ToUtf16(certOptions->certPath),
                                plat::Utf8ToUtf16(certOptions->keyPath), certOptions->password);
      cfg.m_bUseCertAutoLogin = certOptions->use ? 1 : 0;
      cfg.m_strComCertPath = certOptions->certPath;
      cfg.m_strComKeyPath = certOptions->keyPath;
      cfg.m_strComKeyPW = certOptions->password;
    }
    StoreControls(cfg);
    stored = cfg;
    return ok;
  });
  m_password.Wipe();
  if (!saved)
    return false;
  if (dropLogin) {
    // The next protected request logs in with the new automatic login.
    m_services.cert->DropLogin();
    m_savedPasswordUsable = true;
  }
  m_loaded = stored;

  plat::MessageTarget& frame = m_services.frame;
  if (stored.m_sendDur.RetryCycle != loaded.m_sendDur.RetryCycle)
    frame.Post(plat::WM_RETRYCYCLE_CHANGED, 0, 0);
  // The frame re-arms the notice timer with the new period in answer to 0x418, after the arming
  // below; with notices off it must stay stopped, so it is not asked then.
  if (stored.m_alimi.UseAlimi && stored.m_alimi.RetryCycle != loaded.m_alimi.RetryCycle)
    frame.Post(plat::WM_ALIMICYCLE_CHANGED, 0, 0);
  // Notices on: the next fetch comes shortly after the save; off: none.
  if (stored.m_alimi.UseAlimi)
    m_services.frameTimers.SetTimer(kTimerPeriodAlimi, kAlimiAfterSaveMs);
  else
    m_services.frameTimers.KillTimer(kTimerPeriodAlimi);
  frame.Post(plat::WM_CONFIG_APPLIED, 0, 0);
  return true;
}

void CDurConfigForm::OnCancel() {
  if (m_loaded.m_bDurSetting)
    return;
  const bool led = Checked(kLedOnOff);
  const bool oldVio = Checked(kOldVio);
  SaveAndPublish([&](core::CDurCfg& cfg) {
    cfg.m_bLedOnOff = led ? 1 : 0;
    cfg.m_bOldVio = oldVio ? 1 : 0;
    return true;
  });
}

void CDurConfigForm::Message(const std::u16string& text) const {
  if (m_services.showMessage)
    m_services.showMessage(text);
}

}  // namespace shell
