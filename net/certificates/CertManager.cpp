/*
 * Implements the certificate object: logging in, either through the selection window or with the
 * saved automatic-login settings, and protecting message bodies with the login's certificate and
 * key. The current login is an immutable shared object swapped under a mutex, so an exchange that
 * took it keeps it alive while a new login or a drop replaces it. RunCertIf refuses to start while
 * m_bSignStatus marks a login or a choice in progress, and it skips the login while the last one
 * is still fresh. DoInitialize must succeed before any toolkit work. With encryption off in the
 * settings, bodies pass through unchanged and no login is needed.
 */
#include "net/certificates/CertManager.h"

#include <ctime>
#include <exception>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertPassword.h"
#include "net/program/ShellServices.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

CCertManager* g_pCert = nullptr;

namespace {

constexpr const char* kKeyFileName = "signPri.key";

void Trace(const std::string& text) {
  g_durLogger.Log(text, nullptr, LOG_DEBUG, 0);
}

int64_t UnixNow() {
  return static_cast<int64_t>(std::time(nullptr));
}

// The log line of a certificate refused for its validity period, and the code it carries.
std::string OutsideValidityText(const char* routine, const std::string& certPath, const Certificate& cert,
                                bool notYet) {
  return std::string("[ERR]") + routine + ": the certificate " + certPath +
         (notYet ? " is not valid yet (" : " is outside its validity period (") + cert.NotBefore() + " - " +
         cert.NotAfter() + ")";
}

int OutsideValidityCode(bool notYet) {
  // A certificate not valid yet gets its own code, so the caller can tell it from an expired one.
  return notYet ? CryptoStatus::kNotYetValidError : CryptoStatus::kExpiredError;
}

}  // namespace

// The secret of one protected exchange: the session key its reply is encrypted with.
class CCertManager::Exchange : public CertExchange {
 public:
  // Filled by SignAndEnvelope for the request and handed back to OpenReply for the reply of the
  // same exchange.
  SessionKey session;
};

CCertManager::CCertManager(plat::Clock& clock) : m_clock(clock) {}

CCertManager::~CCertManager() {
  // Only the manager's hold goes; an exchange still holding the login keeps it until it ends.
  SwapLogin(nullptr);
}

bool CCertManager::DoInitialize(const std::string& folder, const std::string& modulesDir) {
  // An empty folder is refused; the trailing '/' lets FolderFile join a name directly, e.g.
  // "/opt/x" becomes "/opt/x/" and a name "a.ini" gives "/opt/x/a.ini".
  if (folder.empty())
    return false;
  m_strFolder = folder;
  if (m_strFolder.back() != '/')
    m_strFolder += '/';
  std::string error;
  // Without a toolkit, every login and protection call fails later, so initialization reports
  // failure here.
  m_toolkit = CryptoToolkit::Open(error, modulesDir);
  if (!m_toolkit) {
    g_durLogger.Log("[ERR]Crypto toolkit: " + error, nullptr, LOG_ERROR, 0);
    return false;
  }
  return true;
}

void CCertManager::SetSearchRoots(std::vector<CertSearchRoot> roots) {
  m_roots = std::move(roots);
  // The flag lets a deliberately empty root list replace the defaults instead of falling back to
  // them.
  m_bRootsSet = true;
}

std::string CCertManager::FolderFile(const char* name) const {
  return m_strFolder + name;
}

std::shared_ptr<const CCertManager::Login> CCertManager::CurrentLogin() const {
  std::lock_guard<std::mutex> g(m_loginMutex);
  // A copy of the pointer is returned, so the caller keeps this login even if it is swapped right
  // after.
  return m_login;
}

void CCertManager::SwapLogin(std::shared_ptr<const Login> login) {
  std::shared_ptr<const Login> old;
  {
    std::lock_guard<std::mutex> g(m_loginMutex);
    // The old login is moved out so that, if this was its last holder, it is destroyed after the
    // lock is released, not under it.
    old = std::move(m_login);
    m_login = std::move(login);
  }
  // The previous login goes when its last user (a running exchange, perhaps) lets go of it.
}

std::string CCertManager::SavedPasswordKeyPath() const {
  return FolderFile(kCertPasswordKeyFileName);
}

std::string CCertManager::LastErrorText() const {
  std::lock_guard<std::mutex> g(m_errorMutex);
  return m_strLastError;
}

void CCertManager::ReportToolkitError(const CryptoStatus& status) {
  {
    std::lock_guard<std::mutex> g(m_errorMutex);
    m_strLastError = status.text;
  }
  // A missing trust anchor was told once where it was looked for; requests repeat, the line does not.
  g_durLogger.Log(status.text, nullptr, status.code == CryptoStatus::kAnchorMissing ? LOG_DEBUG : LOG_ERROR,
                  status.code);
}

std::string CCertManager::ServiceCertPath(const CDurCfg& cfg) const {
  // A certificate path in the settings overrides the default service certificate file in the
  // program folder.
  return net::ServiceCertPath(
      *m_toolkit, m_strFolder,
      cfg.m_strCertFilePathA.empty() ? FolderFile(kServiceCertFile) : cfg.m_strCertFilePathA);
}

// Returns true when the certificate is refused; m_strExpiredTold holds the last path the user was
// told about.
bool CCertManager::RefuseExpired(const char* routine, const std::string& certPath, const Certificate& cert) {
  const int64_t now = UnixNow();
  if (cert.IsValidAt(now))
    return false;
  const bool notYet = cert.IsNotYetValidAt(now);
  const std::string text = OutsideValidityText(routine, certPath, cert, notYet);
  // Told once, as the selection window would; a login asked before every request asks again silently.
  if (m_strExpiredTold != certPath) {
    m_strExpiredTold = certPath;
    g_durLogger.Log(text, nullptr, LOG_ERROR, OutsideValidityCode(notYet));
    Shell().ShowMessage(notYet ? kNotYetValidCertText : kExpiredCertText);
  } else {
    Trace(text);
  }
  return true;
}

// ---------------------------------------------------------------- login

bool CCertManager::CheckCertDlgRunTime() const {
  const uint64_t last = m_nLastLoginTick.load();
  const int minutes = g_cfgDur->m_nCertTime;
  if (last == 0 || minutes <= 0)
    return true;
  // With m_nCertTime 30 the limit is 1,800,000 ms: the login is due once more than that has passed
  // since the last login tick. No login yet, or a time of zero or less, makes it due every time.
  return static_cast<uint64_t>(minutes) * 60000u < m_clock.TickCount() - last;
}

int CCertManager::RunCertIf() {
  Trace("***** RunCertIf() Start");
  // A second caller while a login runs gets kLoginRunning instead of a second window.
  if (m_bSignStatus) {
    Trace("***** RunCertIf() - if(m_bSignStatus == true)");
    return core::rc::kLoginRunning;
  }
  m_bSignStatus = true;
  const auto cfg = g_cfgDur.Get();
  // With encryption off nothing is signed, so there is nothing to log in for.
  if (!cfg->IsCrypt()) {
    Trace("***** RunCertIf() - if(g_cfgDur.IsCrypt() == false)");
    m_bSignStatus = false;
    return 0;
  }
  const std::shared_ptr<const Login> current = CurrentLogin();
  const bool stillValid = current && current->cert.IsValidAt(UnixNow());
  // The login is kept only if it was made, is not yet due by the configured time and its
  // certificate is still valid now.
  if (m_bSigned && !CheckCertDlgRunTime() && stillValid) {
    Trace("***** RunCertIf() - 이미 인증됨");
    m_bSignStatus = false;
    return 0;
  }
  // Cleared before trying, so a failed or cancelled login leaves the object not signed.
  m_bSigned = false;
  // Automatic login needs the flag set to exactly 1 and a saved certificate path, key path and
  // password.
  const bool automatic = cfg->m_bUseCertAutoLogin == 1 && !cfg->m_strComCertPath.empty() &&
                         !cfg->m_strComKeyPath.empty() && !cfg->m_strComKeyPW.empty();
  const int result = automatic ? RunCertAutoLogin() : RunCert();
  if (result == 0) {
    m_bSigned = true;
    // The tick is kept at 1 or more, since 0 means no login was made and would make the next
    // RunCertIf log in again at once.
    m_nLastLoginTick = std::max<uint64_t>(m_clock.TickCount(), 1);
  }
  m_bSignStatus = false;
  Trace(plat::FormatC("***** RunCertIf() end : %d", result));
  return result;
}

int CCertManager::Select(const char* routine, CertSelectorOptions::Mode mode, Choice& choice) {
  // Without a selector or toolkit there is nothing to choose from, which counts as a refused
  // login.
  if (!m_pSelector || !m_toolkit) {
    g_durLogger.Log("[ERR]CertManagerMB.dll, Not Exist!!!", nullptr, LOG_ERROR, 0);
    Trace("인증서가 취소되었습니다. - if(!::PathFileExists(strCertPath))");
    return core::rc::kNotLoggedIn;
  }
  CertSelectorOptions options;
  options.programFolder = m_strFolder;
  if (plat::FileExists(FolderFile(kLogoFile)))
    options.logoPath = FolderFile(kLogoFile);
  options.korean = plat::FileExists(FolderFile(kKorIniFile));
  if (!options.korean)
    g_durLogger.Log("[INFORM]KOR.ini, not Exist!!!", nullptr, LOG_INFO, 0);
  options.mode = mode;

  const int64_t now = UnixNow();
  std::vector<CertCandidate> found =
      FindUserCertificates(*m_toolkit, m_bRootsSet ? m_roots : DefaultCertSearchRoots(), now);
  // Certificates found by browsing are appended to `found`, so an index the window returns still
  // points into the same list; only the new ones go back to the window.
  options.browse = [&](const std::string& folder) {
    std::vector<CertCandidate> more = FindCertificatesIn(*m_toolkit, folder, now);
    found.insert(found.end(), more.begin(), more.end());
    return more;
  };
  std::shared_ptr<Login> opened;
  size_t openedIndex = 0;
  CertSelector::Unlock unlock = [&](size_t index, const SecretString& password) {
    // Cleared first, so a failed retry never leaves an earlier key standing for a different
    // choice.
    opened.reset();
    if (index >= found.size() || found[index].expired)
      return false;
    auto login = std::make_shared<Login>();
    login->certPath = found[index].certPath;
    CryptoStatus st = m_toolkit->ReadCert(found[index].certPath, login->cert);
    if (st.ok())
      st = m_toolkit->ReadPriKey(found[index].keyPath, password, login->key);
    if (st.ok() && !CryptoToolkit::KeyMatches(login->cert, login->key))
      st = CryptoStatus::Fail(CryptoStatus::kFormatError,
                              "the private key does not belong to the certificate");
    if (!st.ok()) {
      ReportToolkitError(st);
      return false;
    }
    opened = std::move(login);
    openedIndex = index;
    return true;
  };
  try {
    size_t chosen = 0;
    const bool ok = m_pSelector->Choose(found, options, unlock, chosen);
    // An expired certificate is never taken, whatever the window let through.
    const bool taken = ok && chosen < found.size() && !found[chosen].expired &&
                       (mode == CertSelectorOptions::Mode::ChooseOnly || (opened && chosen == openedIndex));
    if (!taken) {
      Trace("인증서가 취소되었습니다. - if(nRv != DSTK_OK)");
      return core::rc::kNotLoggedIn;
    }
    if (mode == CertSelectorOptions::Mode::Login)
      choice.login = std::move(opened);
    choice.certPath = found[chosen].certPath;
    choice.keyPath = found[chosen].keyPath;
  } catch (const std::exception&) {
    g_durLogger.Log(std::string(routine) + " module failed", nullptr, LOG_ERROR, 0);
    Trace(std::string("인증서가 취소되었습니다. - ") + routine + " module failed");
    return core::rc::kNotLoggedIn;
  }
  return 0;
}

int CCertManager::RunCert() {
  Trace("***** RunCert() Start");
  // The login is dropped before the window opens, so a cancelled selection leaves no login behind.
  SwapLogin(nullptr);
  Trace("***** RunCert() - a");
  Choice choice;
  const int code = Select("RunCert", CertSelectorOptions::Mode::Login, choice);
  if (code == 0)
    SwapLogin(std::move(choice.login));
  Trace(plat::FormatC("***** RunCert() end : %d", code));
  return code;
}

int CCertManager::SetCertAutoLogin(std::string& certPath, std::string& keyPath) {
  Trace("***** SetCertAutoLogin() Start");
  int code = core::rc::kNotLoggedIn;
  // The choice is not a login: the current login stays. The window is the login window as well, so a
  // login waits for it (16024) and it waits for a login.
  if (!m_bSignStatus) {
    m_bSignStatus = true;
    Choice choice;
    code = Select("SetCertAutoLogin", CertSelectorOptions::Mode::ChooseOnly, choice);
    m_bSignStatus = false;
    if (code == 0) {
      certPath = choice.certPath;
      const size_t slash = certPath.find_last_of('/');
      // The key is taken from the certificate's own folder: "/h/NPKI/A/USER/c/signCert.der" gives
      // "/h/NPKI/A/USER/c/signPri.key"; a path without '/' gives the bare key file name.
      keyPath = (slash == std::string::npos ? std::string() : certPath.substr(0, slash + 1)) + kKeyFileName;
    }
  }
  Trace(plat::FormatC("***** SetCertAutoLogin() end : %d", code));
  return code;
}

int CCertManager::RunCertAutoLogin() {
  Trace("***** RunCertAutoLogin() Start");
  int code = core::rc::kNotLoggedIn;
  const auto cfg = g_cfgDur.Get();
  SecretString password;
  if (!m_toolkit) {
    g_durLogger.Log("[ERR]RunCertAutoLogin: no crypto toolkit", nullptr, LOG_ERROR, 0);
  } else if (!DecryptCertPassword(*m_toolkit, cfg->m_strComKeyPW, password,
                                  FolderFile(kCertPasswordKeyFileName))) {
    g_durLogger.Log("[ERR]RunCertAutoLogin: the saved password cannot be decrypted", nullptr, LOG_ERROR, 0);
  } else {
    auto login = std::make_shared<Login>();
    login->certPath = cfg->m_strComCertPath;
    CryptoStatus st = m_toolkit->ReadCert(cfg->m_strComCertPath, login->cert);
    // An expired certificate is refused before its key is read; a certificate that cannot be read
    // goes on with its failed status instead.
    if (st.ok() && RefuseExpired("RunCertAutoLogin", cfg->m_strComCertPath, login->cert)) {
      code = core::rc::kNotLoggedIn;
    } else {
      if (st.ok())
        st = m_toolkit->ReadPriKey(cfg->m_strComKeyPath, password, login->key);
      if (st.ok() && !CryptoToolkit::KeyMatches(login->cert, login->key))
        st = CryptoStatus::Fail(CryptoStatus::kFormatError,
                                "the private key does not belong to the certificate");
      if (st.ok()) {
        SwapLogin(std::move(login));
        code = 0;
      } else {
        ReportToolkitError(st);
      }
    }
  }
  // The password is wiped on every path, including failures.
  password.Wipe();
  Trace("***** RunCertAutoLogin() end");
  return code;
}

// Checks a certificate, key and password triple without touching the current login: the toolkit's
// status code from reading the key, a validity code for a certificate outside its period, or
// kNotLoggedIn without a toolkit or a readable certificate.
int CCertManager::ValidatePwd(const std::string& certPath, const std::string& keyPath,
                              const SecretString& password) {
  Trace("***** ValidatePwd() Start");
  int result = core::rc::kNotLoggedIn;
  Certificate cert;
  PrivateKey key;
  if (m_toolkit) {
    CryptoStatus st = m_toolkit->ReadCert(certPath, cert);
    if (!st.ok()) {
      ReportToolkitError(st);
    } else if (const int64_t now = UnixNow(); !cert.IsValidAt(now)) {
      // The settings window tells the user, as the selection window would.
      const bool notYet = cert.IsNotYetValidAt(now);
      result = OutsideValidityCode(notYet);
      g_durLogger.Log(OutsideValidityText("ValidatePwd", certPath, cert, notYet), nullptr, LOG_ERROR, result);
    } else {
      st = m_toolkit->ReadPriKey(keyPath, password, key);
      if (st.ok() && !CryptoToolkit::KeyMatches(cert, key))
        st = CryptoStatus::Fail(CryptoStatus::kFormatError,
                                "the private key does not belong to the certificate");
      result = st.code;
    }
  }
  Trace("***** ValidatePwd() end");
  return result;
}

// ---------------------------------------------------------------- message protection

int CCertManager::SignAndEnvelopeData(std::string_view body, std::string& out,
                                      std::unique_ptr<CertExchange>& exchange) {
  // Both outputs are cleared first, so a failure leaves neither a body nor an exchange.
  out.clear();
  exchange.reset();
  const auto cfg = g_cfgDur.Get();
  if (!cfg->IsCrypt()) {
    // With encryption off no exchange is made; the reply side then passes the body through as
    // well.
    out.assign(body);
    return static_cast<int>(out.size());
  }
  if (!m_toolkit) {
    ReportToolkitError(CryptoStatus::Fail(CryptoStatus::kCryptoError, "no crypto toolkit"));
    // 0 here and -1 below both count as failure, being below 1.
    return 0;
  }
  const std::shared_ptr<const Login> login = CurrentLogin();
  if (!login) {
    ReportToolkitError(CryptoStatus::Fail(CryptoStatus::kFormatError, "no certificate login"));
    return -1;
  }
  if (!login->cert.IsValidAt(UnixNow())) {
    // A login outlived by its certificate signs nothing; the next request logs in again.
    DropLogin();
    ReportToolkitError(CryptoStatus::Fail(
        CryptoStatus::kExpiredError, "the login's certificate has expired (" + login->cert.NotAfter() + ")"));
    return -1;
  }
  Certificate recipient;
  // The request is enveloped for the service certificate, which is the only one that can open it.
  CryptoStatus st = ReadTrustAnchor(*m_toolkit, ServiceCertPath(*cfg), kServiceCertFile, recipient);
  auto own = std::make_unique<Exchange>();
  if (st.ok())
    st = m_toolkit->SignAndEnvelope(body, login->cert, login->key, recipient, out, own->session);
  if (!st.ok()) {
    ReportToolkitError(st);
    out.clear();
    return -1;
  }
  if (out.empty()) {
    ReportToolkitError(CryptoStatus::Fail(0, "empty protected body"));
    return -1;
  }
  // The exchange is handed over only on success, so a failed request has no key for a reply.
  exchange = std::move(own);
  return static_cast<int>(out.size());
}

int CCertManager::DecryptAndVerifyData(std::string_view body, bool verify, const CertExchange* exchange,
                                       std::string& out) {
  out.clear();
  const auto cfg = g_cfgDur.Get();
  if (!cfg->IsCrypt()) {
    out.assign(body);
    return static_cast<int>(out.size());
  }
  // A null exchange, or one made by another implementation, gives 0: there is no session key to
  // open the reply with.
  const auto* own = dynamic_cast<const Exchange*>(exchange);
  if (!own || !m_toolkit) {
    std::lock_guard<std::mutex> g(m_errorMutex);
    m_strLastError = "pContext is null";
    return 0;
  }
  ServiceTrust trust;
  CryptoStatus st;
  if (verify) {
    // The signer must be the service's own certificate; with ServiceCA.der it must also chain to it.
    st = ReadTrustAnchor(*m_toolkit, ServiceCertPath(*cfg), kServiceCertFile, trust.service);
    // The CA file is optional; without it only the service certificate itself is checked.
    const std::string caPath = TrustAnchorPath(m_strFolder, kServiceCaFile);
    if (st.ok() && plat::FileExists(caPath))
      st = m_toolkit->ReadCert(caPath, trust.anchor);
  }
  if (st.ok())
    st = m_toolkit->OpenReply(body, own->session, verify, trust, out);
  if (!st.ok()) {
    ReportToolkitError(st);
    out.clear();
    return -1;
  }
  return static_cast<int>(out.size());
}

}  // namespace net
