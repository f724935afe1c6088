#pragma once
// What the settings window does, without the window: it loads the controls of the settings' keys (the
// key table's rows that have a control, SettingKeys.h) and of the automatic login from a settings snapshot,
// decides which controls can be changed and which are shown (the full and the compact layout, the
// read-only view without [Menu] DurSetting, the broker switch), checks the values on "저장 종료",
// clamps them, saves the main INI file and Sched.ini, publishes the new snapshot and tells the main
// frame by posted messages. The live settings are never edited in place.
//
// The window (CDurConfigDlg) copies what the user typed into the form before each event and shows the
// form's values and control states afterwards. The certificate password is the exception: the form
// takes a typed password and never gives one back; a saved password is never shown again (the window
// shows a placeholder while the saved one stays in force), and only a newly typed password is checked
// and encrypted.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/DurCfg.h"
#include "core/settings/SettingKeys.h"
#include "net/certificates/SecretString.h"

namespace net {
class CCertManager;
}
namespace plat {
class MessageTarget;
class TimerSet;
}  // namespace plat

namespace shell {

// The main frame's notice timer, which the form stops when notices are turned off.
inline constexpr unsigned kTimerPeriodAlimi = 100007;
// When the next notice fetch comes after a save with notices on (ms).
inline constexpr unsigned kAlimiAfterSaveMs = 6000;

// What the form works with.
struct ConfigServices {
  core::CDurCfgHolder& settings;  // the published settings (g_cfgDur)
  net::CCertManager* cert;        // the certificate object (g_pCert); null: no automatic login
  plat::MessageTarget& frame;     // the main frame's window, which the messages are posted to
  plat::TimerSet& frameTimers;    // the main frame's timers
  // Shows one message in a standard message box (OK button) and returns when it is closed.
  std::function<void(const std::u16string&)> showMessage;
  // The settings' keys: the window shows a control for each row that has one.
  std::span<const core::SettingKey> keys = core::kSettingKeys;
};

class CDurConfigForm {
 public:
  enum class Layout {
    Full,
    Compact
  };

  // The window's messages, byte for byte.
  static constexpr char16_t kSyncClockText[] = u"기준DB동기화 예약 시각 설정을 바르게 하여 주십시오.";
  static constexpr char16_t kPortText[] = u"포트 번호는 1 ~ 65535 사이로 입력하여 주십시오.";
  static constexpr char16_t kNoCertificateText[] =
      u"인증서 자동로그인에 체크되어 있습니다.\n [인증서선택] 버튼을 눌러서 인증서 로그인 작업을 진행해 "
      u"주세요";
  static constexpr char16_t kWrongPasswordText[] =
      u"인증서 비밀번호를 잘못 입력하셨습니다.\n다시 입력 부탁드립니다.";
  // A certificate outside its validity period, in the selection window's words.
  static constexpr char16_t kExpiredCertText[] =
      u"만료된 인증서는 사용할 수 없습니다.\n다른 인증서를 선택하십시오.";
  static constexpr char16_t kNoPasswordText[] =
      u"인증서 자동로그인에 체크되어 있습니다.\n 인증서 비밀번호를 입력하세요";
  static constexpr char16_t kEncryptFailedText[] =
      u"인증서 비밀번호의 암호화에 실패했습니다.\n 현재 자동로그인이 설정되지 않았습니다.\n 관리자에게 "
      u"문의해 주십시오.";
  static constexpr char16_t kDecryptFailedText[] =
      u"인증서 암호를 복호화하지 못했습니다.\n 환경설정에서 다시 인증서 비밀번호를 입력하세요.";
  static constexpr char16_t kNoCertPathText[] = u"인증서 경로를 얻지 못했습니다.";
  static constexpr char16_t kSaveFailedText[] =
      u"환경설정을 저장하지 못했습니다.\n 프로그램 폴더의 설정 파일을 확인해 주십시오.";

  explicit CDurConfigForm(ConfigServices services);
  CDurConfigForm(const CDurConfigForm&) = delete;
  CDurConfigForm& operator=(const CDurConfigForm&) = delete;

  // As the window opens: reloads the settings from the files (published as the live settings), makes
  // the program's folders and loads the controls from the reloaded snapshot.
  void Open();
  // Loads the controls from `snapshot`; `adminCode` is the institution code (Sched.ini [SyncDB]
  // AdminCode), whose third character "9" selects the compact layout. Reports an undecryptable saved
  // password.
  void Load(const core::CDurCfg& snapshot, const std::u16string& adminCode);

  // Control values. Edit boxes hold texts, check boxes states; the password box has no readable text.
  std::u16string Text(int id) const;
  void SetText(int id, std::u16string text);
  bool Checked(int id) const;
  void SetChecked(int id, bool checked);
  // The password typed into 1073 (UTF-8); refused (false, nothing kept) beyond SecretString's capacity.
  bool SetPassword(std::string_view typed);
  // Whether the password box holds a typed password.
  bool HasTypedPassword() const { return !m_password.empty(); }
  // Whether the saved password stays in force while the box is left empty (the window's placeholder).
  bool KeepsSavedPassword() const;

  bool Enabled(int id) const;
  bool Visible(int id) const;
  // The caption of a button whose caption the form sets (button 2: "취소" or "확인").
  std::u16string Caption(int id) const;
  Layout CurrentLayout() const { return m_layout; }
  bool ReadOnly() const { return !m_loaded.m_bDurSetting; }
  // The settings' keys whose controls the window shows.
  std::span<const core::SettingKey> Keys() const { return m_services.keys; }

  // Events, after the window has copied the typed values in.
  void OnSettingChanged();  // a value changed: the broker switch takes effect at once
  void OnFullMenu();        // 1039: the full layout while checked, the compact one otherwise
  void OnCertAutoLogin();   // 1040 toggled
  void OnSelectCertificate();
  // "저장 종료": false when a value is refused (a message was shown, nothing saved); true when the
  // settings were saved and published and the messages posted. The window then stays open until the
  // main frame closes it.
  bool OnOK();
  // "취소" / "확인" / closing: in the read-only view saves the two check boxes that stay enabled; the
  // window then closes in every case.
  void OnCancel();

 private:
  void ArrangeControls();
  void SetLayout(Layout layout);
  void ForgetCertificate();
  // The control values copied into `cfg`, numbers in the ranges of the settings' key table.
  void StoreControls(core::CDurCfg& cfg) const;
  // The value of the control of `key` copied into `cfg`: a number box's value brought into the key's
  // range, so that the window saves what a load of the files would keep.
  void StoreControl(const core::SettingKey& key, core::CDurCfg& cfg) const;
  // The key whose control is `id`, or null.
  const core::SettingKey* KeyOfControl(int id) const;
  bool PortsValid() const;
  // Copies the live snapshot, lets `change` edit it, saves both files and publishes; false (with the
  // save message) when a file could not be written.
  bool SaveAndPublish(const std::function<bool(core::CDurCfg&)>& change);
  void Message(const std::u16string& text) const;

  ConfigServices m_services;
  std::vector<int> m_dataControls;  // the controls that the read-only view disables
  core::CDurCfg m_loaded;           // the snapshot the controls were loaded from
  std::map<int, std::u16string> m_text;
  std::map<int, bool> m_check;
  std::map<int, bool> m_enabled;
  std::map<int, bool> m_visible;
  std::u16string m_cancelCaption = u"취소";
  Layout m_layout = Layout::Full;
  bool m_adminLayout = false;  // the institution code asked for the compact layout first

  // The automatic login as chosen in the window.
  std::string m_certPath;
  std::string m_keyPath;
  net::SecretString m_password;
  bool m_savedPasswordUsable = false;  // the saved password decrypts and belongs to m_certPath
};

}  // namespace shell
