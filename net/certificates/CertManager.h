#pragma once
// The certificate object of the process (g_pCert): it holds the user's certificate login and protects
// the messages of protected requests with it (CertAccess).
//
// The login is one immutable object (certificate, private key, time) swapped as a whole under a lock:
// a check thread that signs takes the current login and keeps it for its call, so a login that
// changes meanwhile never changes what a running exchange uses. Everything else of one exchange (its
// session key, its output) belongs to that exchange. Logging in (RunCertIf and the routines below it)
// runs on the user-interface thread only; the selection window is modal, and a second login while it
// is open is refused with 16024.
//
// Passwords travel as SecretString and are wiped after use; no password or key reaches a log.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/certificates/CertAccess.h"
#include "net/certificates/CertFinder.h"
#include "net/certificates/CertSelector.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/certificates/TrustAnchors.h"
#include "platform/time/Clock.h"

namespace core {
class CDurCfg;
}

namespace net {

class CCertManager : public CertAccess {
 public:
  // What the start-up shows when DoInitialize fails, before it ends.
  static constexpr const char* kInstallFailedText =
      "[g_pCert->DoInitialize]DUR 점검 프로그램이 정상적으로 설치되지 못했습니다.\r\n재설치해 주십시오.";
  // Files of the program folder.
  static constexpr const char* kServiceCertFile = kServiceCertAnchor;
  static constexpr const char* kServiceCaFile = kServiceCaAnchor;
  static constexpr const char* kLogoFile = "ruzizavi_rir.ire";
  static constexpr const char* kKorIniFile = "Kor.ini";
  // What the user is told, once, when the saved certificate of the automatic login has expired, or is
  // not valid yet: the selection window's own words.
  static constexpr const char* kExpiredCertText =
      "만료된 인증서는 사용할 수 없습니다.\n다른 인증서를 선택하십시오.";
  static constexpr const char* kNotYetValidCertText =
      "아직 유효기간이 시작되지 않은 인증서입니다.\n컴퓨터의 날짜와 시각이 맞는지 확인하십시오.";

  explicit CCertManager(plat::Clock& clock = plat::SystemClock());
  ~CCertManager() override;
  CCertManager(const CCertManager&) = delete;
  CCertManager& operator=(const CCertManager&) = delete;

  // Opens the crypto toolkit (default and legacy providers, from `modulesDir` when given). False for an
  // empty folder or when the toolkit cannot be opened (the reason is logged); the start then ends.
  bool DoInitialize(const std::string& folder, const std::string& modulesDir = {});
  // The opened toolkit, or null before DoInitialize succeeded.
  const CryptoToolkit* Toolkit() const { return m_toolkit.get(); }

  // The selection window (not owned; null: none). Set on the user-interface thread.
  void SetSelector(CertSelector* selector) { m_pSelector = selector; }
  // The media searched for certificates (default: DefaultCertSearchRoots()).
  void SetSearchRoots(std::vector<CertSearchRoot> roots);

  // 0 when a valid login exists afterwards (or none is needed: broker), 16024 while another login
  // runs, else the login's code (12002).
  int RunCertIf() override;
  // True when a new login is due ([Option] Cert_Time minutes after the last one; always with 0).
  bool CheckCertDlgRunTime() const;
  bool IsSigned() const override { return m_bSigned.load(); }
  // The tick count of the last successful login, 0 for none.
  uint64_t LastLoginTick() const override { return m_nLastLoginTick.load(); }
  // Forgets the login time, so the next RunCertIf logs in again (the automation method LoginCert).
  void ClearLastLoginTick() override { m_nLastLoginTick = 0; }
  // The server refused the login (32001, 32004): the next protected request logs in again.
  void DropLogin() override { m_bSigned = false; }

  // Interactive login through the selection window: 0 or 12002.
  int RunCert();
  // Login from [Option] ComCertPath, ComKeyPath and the saved password ComKeyPW: 0 or 12002. A
  // certificate outside its validity period is refused; the user is told once (kExpiredCertText, or
  // kNotYetValidCertText for one whose period has not begun).
  int RunCertAutoLogin();
  // Lets the user choose the certificate of the automatic login (the window's choice-only mode: the
  // password is typed and checked in the settings window): its path and the key file beside it
  // ("signPri.key"). 0 or 12002. The current login stays as it is; while the window is open a login
  // is refused with 16024, and while a login runs the choice is refused.
  int SetCertAutoLogin(std::string& certPath, std::string& keyPath);
  // 0 when `password` opens the key at `keyPath` and the key belongs to the certificate at `certPath`;
  // 12002 when the certificate cannot be read; CryptoStatus::kExpiredError when its validity period
  // has ended, kNotYetValidError when it has not begun; else the toolkit's failure code.
  int ValidatePwd(const std::string& certPath, const std::string& keyPath, const SecretString& password);

  int SignAndEnvelopeData(std::string_view body, std::string& out,
                          std::unique_ptr<CertExchange>& exchange) override;
  int DecryptAndVerifyData(std::string_view body, bool verify, const CertExchange* exchange,
                           std::string& out) override;

  // The last error text of a protected exchange ("pContext is null" when a reply came without one).
  std::string LastErrorText() const;
  // The installation's key file of the saved password (see CertPassword.h) in the program folder.
  std::string SavedPasswordKeyPath() const;

 private:
  struct Login {
    Certificate cert;
    PrivateKey key;
    std::string certPath;
  };
  class Exchange;

  std::shared_ptr<const Login> CurrentLogin() const;
  void SwapLogin(std::shared_ptr<const Login> login);
  // What the selection window gave: the opened login (a login only) and the chosen files.
  struct Choice {
    std::shared_ptr<const Login> login;
    std::string certPath;
    std::string keyPath;
  };
  // Runs the selection window in `mode`; 0 with the choice, or 12002.
  int Select(const char* routine, CertSelectorOptions::Mode mode, Choice& choice);
  // Logs a toolkit failure at level 2 with its code, as the toolkit's error report.
  void ReportToolkitError(const CryptoStatus& status);
  std::string FolderFile(const char* name) const;
  // ViViru.der: [Option]'s certificate path when set, else the program folder's, or the machine's
  // (TrustAnchors.h). Needs the toolkit.
  std::string ServiceCertPath(const core::CDurCfg& cfg) const;
  // True (and the user told once per certificate) when `cert` is outside its validity period now.
  bool RefuseExpired(const char* routine, const std::string& certPath, const Certificate& cert);

  plat::Clock& m_clock;
  std::string m_strFolder;  // program folder, ending with "/"
  std::unique_ptr<CryptoToolkit> m_toolkit;
  CertSelector* m_pSelector = nullptr;
  std::vector<CertSearchRoot> m_roots;
  bool m_bRootsSet = false;

  std::atomic<bool> m_bSigned{false};
  std::atomic<uint64_t> m_nLastLoginTick{0};
  bool m_bSignStatus = false;    // a login runs (user-interface thread only)
  std::string m_strExpiredTold;  // the expired certificate the user was told about (UI thread only)

  mutable std::mutex m_loginMutex;  // guards m_login
  std::shared_ptr<const Login> m_login;
  mutable std::mutex m_errorMutex;  // guards m_strLastError
  std::string m_strLastError;
};

// The certificate object of the process: created by the start-up before any request, deleted at exit
// after every worker has ended. Null before.
extern CCertManager* g_pCert;

}  // namespace net
