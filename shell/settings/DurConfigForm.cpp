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
using Kind = core::SettingField::Kind;

namespace {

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

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

CDurConfigForm::CDurConfigForm(ConfigServices services) : m_services(std::move(services)) {
  // The data controls: the shown-only file fields and every key's control but those the read-only
  // view leaves to the user.
  m_dataControls = {kRefDbFileName, kRefDbVersion};
  for (const core::SettingKey& k : m_services.keys) {
    if (k.control.id != 0 && !k.control.readOnlyView)
      m_dataControls.push_back(k.control.id);
  }
  for (int id : m_dataControls)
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
  for (const core::SettingKey& k : m_services.keys) {
    const int id = k.control.id;
    if (id == 0)
      continue;
    switch (k.field.kind) {
      case Kind::kSwitch:
        m_check[id] = k.field.number(cfg) != 0;
        break;
      case Kind::kText:
        m_text[id] = plat::Utf8ToUtf16(k.field.text(cfg));
        break;
      case Kind::kNumber:
        m_text[id] = Number(k.field.number(cfg));
        break;
      case Kind::kNone:
        break;
    }
  }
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
    for (int id : m_dataControls)
      m_enabled[id] = false;
    // Nothing of the automatic login could be saved here either.
    for (int id : {kCertAutoLogin, kSelectCertificate, kCertPassword})
      m_enabled[id] = false;
    m_visible[kOk] = false;
    m_cancelCaption = u"확인";
  }
  for (const core::SettingKey& k : m_services.keys) {
    if (k.control.readOnlyView)
      m_enabled[k.control.id] = true;
  }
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

void CDurConfigForm::StoreControl(const core::SettingKey& k, core::CDurCfg& cfg) const {
  const int id = k.control.id;
  switch (k.field.kind) {
    case Kind::kSwitch:
      k.field.setNumber(cfg, Checked(id) ? 1 : 0);
      break;
    case Kind::kText:
      k.field.setText(cfg, Text(id));
      break;
    case Kind::kNumber:
      k.field.setNumber(cfg, k.range ? k.range->Clamp(ToUnsigned(Text(id))) : ToInt(Text(id)));
      break;
    case Kind::kNone:
      break;
  }
}

void CDurConfigForm::StoreControls(core::CDurCfg& cfg) const {
  // OnOK has refused a sync hour outside its range, which would otherwise be saved clamped.
  for (const core::SettingKey& k : m_services.keys) {
    if (k.control.id != 0)
      StoreControl(k, cfg);
  }
}

const core::SettingKey* CDurConfigForm::KeyOfControl(int id) const {
  for (const core::SettingKey& k : m_services.keys) {
    if (k.control.id == id)
      return &k;
  }
  return nullptr;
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
  const core::SettingKey* clock = KeyOfControl(kSyncDbClock);
  if (clock && clock->range && !clock->range->Contains(ToUnsigned(Text(kSyncDbClock)))) {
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
        if (valid == net::CryptoStatus::kNotYetValidError)
          Message(plat::Utf8ToUtf16(net::CCertManager::kNotYetValidCertText));
        else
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
  // The read-only view saves the controls it leaves to the user (the information icon and the old
  // result window).
  SaveAndPublish([&](core::CDurCfg& cfg) {
    for (const core::SettingKey& k : m_services.keys) {
      if (k.control.readOnlyView)
        StoreControl(k, cfg);
    }
    return true;
  });
}

void CDurConfigForm::Message(const std::u16string& text) const {
  if (m_services.showMessage)
    m_services.showMessage(text);
}

}  // namespace shell
