/*
 * Drives the certificate login manager with a fake clock, a scripted certificate selection window
 * and a generated test PKI installed in a temporary home. SetUp publishes a configuration,
 * installs the service certificate and three user certificates, one of them expired. Reset then
 * builds a fresh manager whose window tries a password on the second certificate found. Tests
 * change the published configuration through Edit and call RunCertIf, RunCert, SetCertAutoLogin or
 * ValidatePwd. They check return codes, how often the window was shown, and who signs a request,
 * which is learned by opening the sealed envelope with the service key. TearDown checks that no
 * test password appears in any logged message.
 */
#include "net/certificates/CertManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertPassword.h"
#include "net/certificates/Encodings.h"
#include "net/program/ShellServices.h"
#include "tests/support/fakes/FakeCertSelector.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"

using namespace core;
using namespace net;
using tvxtest::TestPki;

namespace {

constexpr const char* kPassword = "user-pw#1";
constexpr const char* kSecondPassword = "second-pw#2";

class CertManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_durLogger.SetSink(m_log);
    CDurCfg cfg;
    ASSERT_TRUE(cfg.Initialize());
    // A login lasts 60 minutes unless a test edits this.
    cfg.m_nCertTime = 60;
    g_cfgDur.Publish(cfg);
    m_pki.InstallService(m_home.path(), true);
    // user1 uses the default key scheme, user2 uses the SeedSha1 scheme, and "old" holds the
    // expired certificate.
    m_userCertPath = m_pki.InstallUser(npki(), "user1", m_pki.user, kPassword);
    m_pki.InstallUser(npki(), "user2", m_pki.secondUser, kSecondPassword, TestPki::KeyScheme::SeedSha1);
    m_pki.InstallUser(npki(), "old", m_pki.expiredUser, "x");
    Reset();
  }
  void TearDown() override {
    // No password, typed or saved, ever reaches the log.
    std::lock_guard lock(m_log->mutex);
    // Scans every message, at every level, for both passwords.
    for (const auto& e : m_log->entries) {
      for (const char* secret : {kPassword, kSecondPassword})
        EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
    }
    g_durLogger.SetSink(nullptr);
    // Publishes a default configuration so that the next test does not inherit this test's edits.
    g_cfgDur.Publish(CDurCfg());
  }

  std::string npki() const { return m_home.path() + "/NPKI"; }
  std::string userKeyPath() const { return m_home.path() + "/NPKI/TestCA/USER/user1/signPri.key"; }

  // A fresh certificate object on a fresh clock, with the fake window.
  void Reset() {
    // The manager takes the clock by reference, so the clock is built first and replaced in step
    // with the manager.
    m_clock = std::make_unique<plat::FakeClock>();
    m_manager = std::make_unique<CCertManager>(*m_clock);
    ASSERT_TRUE(m_manager->DoInitialize(m_home.path()));
    // Only the NPKI folder is searched, so the window lists old, user1 and user2 in that order.
    m_manager->SetSearchRoots({{npki(), CertCandidate::Media::HardDisk}});
    m_selector = tvxtest::FakeCertSelector();
    m_selector.tries = {{1, kPassword}};  // found[1] is the user's ("old" sorts first)
    m_manager->SetSelector(&m_selector);
  }

  void Edit(const std::function<void(CDurCfg&)>& change) {
    // Copies the published configuration, applies the change and publishes the copy, keeping all
    // other settings.
    CDurCfg cfg = *g_cfgDur.Get();
    change(cfg);
    g_cfgDur.Publish(cfg);
  }

  std::string Saved(const std::string& password) {
    std::string saved;
    // Encrypts under the key file in this home, the same key file the manager uses to read saved
    // passwords.
    EXPECT_TRUE(EncryptCertPassword(*m_manager->Toolkit(), SecretString(password), saved,
                                    m_home.file(kCertPasswordKeyFileName)));
    return saved;
  }

  // Who signs a request now: the subject of the signer the service sees.
  std::string Signer() {
    std::string sealed, content;
    std::unique_ptr<CertExchange> exchange;
    // A result below 1 means nothing was signed, which is reported as an empty subject.
    if (m_manager->SignAndEnvelopeData("body", sealed, exchange) < 1)
      return "";
    Certificate signer;
    SessionKey session;
    // Opens the envelope as the service would, with its certificate and private key, to learn who
    // signed it.
    EXPECT_TRUE(m_pki.Toolkit()
                    .OpenEnvelope(sealed, m_pki.service.cert, m_pki.service.key, content, signer, session)
                    .ok());
    return signer.Subject();
  }

  int CountLog(const std::string& text, int level) {
    std::lock_guard lock(m_log->mutex);
    // Counts only entries that match both the text and the level, so the same message at another
    // level is not counted.
    return static_cast<int>(
        std::count_if(m_log->entries.begin(), m_log->entries.end(),
                      [&](const SLogEntry& e) { return e.message == text && e.level == level; }));
  }

  const TestPki& m_pki = TestPki::Get();
  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  std::unique_ptr<plat::FakeClock> m_clock;
  std::unique_ptr<CCertManager> m_manager;
  tvxtest::FakeCertSelector m_selector;
  std::string m_userCertPath;
};

}  // namespace

TEST_F(CertManagerTest, RunCertIfLogsInWhenNeeded) {
  enum class Auto {
    Off,
    Good,
    WrongPassword,
    Undecryptable,
    NoSavedPassword
  };
  enum class Window {
    Confirm,
    Cancel,
    Reenter
  };
  const struct {
    const char* name;
    bool broker;
    int certTime;
    Auto automatic;
    int loggedInMinutesAgo;  // -1: no earlier login
    Window window;
    int code;
    int windows;  // shown by this call
    bool signedAfter;
  } cases[] = {
      {"broker, no login", true, 60, Auto::Off, -1, Window::Confirm, 0, 0, false},
      {"broker keeps an earlier login", true, 60, Auto::Off, 5, Window::Confirm, 0, 0, true},
      {"fresh, interactive", false, 60, Auto::Off, -1, Window::Confirm, 0, 1, true},
      {"Cert_Time 0 logs in every time", false, 0, Auto::Off, 0, Window::Confirm, 0, 1, true},
      {"59 minutes after a login", false, 60, Auto::Off, 59, Window::Confirm, 0, 0, true},
      {"61 minutes after a login", false, 60, Auto::Off, 61, Window::Confirm, 0, 1, true},
      {"automatic login", false, 60, Auto::Good, -1, Window::Cancel, 0, 0, true},
      {"automatic, wrong saved password", false, 60, Auto::WrongPassword, -1, Window::Confirm, 12002, 0,
       false},
      {"automatic, undecryptable password", false, 60, Auto::Undecryptable, -1, Window::Confirm, 12002, 0,
       false},
      {"automatic without a saved password", false, 60, Auto::NoSavedPassword, -1, Window::Confirm, 0, 1,
       true},
      {"interactive, cancelled", false, 60, Auto::Off, -1, Window::Cancel, 12002, 1, false},
      {"called again while the window is open", false, 60, Auto::Off, -1, Window::Reenter, 0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh manager and clock with broker mode and automatic login off, so
    // any earlier login below goes through the window.
    Reset();
    Edit([&](CDurCfg& cfg) {
      cfg.m_bBroker = false;
      cfg.m_nCertTime = c.certTime;
      cfg.m_bUseCertAutoLogin = 0;
    });
    if (c.loggedInMinutesAgo >= 0) {
      // Makes the earlier login, then moves the clock on: 59 minutes is 3,540,000 ms, still inside
      // the 60-minute span, so no new window opens; at 61 minutes a new one opens.
      ASSERT_EQ(m_manager->RunCertIf(), 0);
      m_clock->Advance(static_cast<uint64_t>(c.loggedInMinutesAgo) * 60000);
    }
    // Counts only the windows shown by the call under test.
    m_selector.shown = 0;
    Edit([&](CDurCfg& cfg) {
      cfg.m_bBroker = c.broker;
      if (c.automatic == Auto::Off)
        return;
      cfg.m_bUseCertAutoLogin = 1;
      cfg.m_strComCertPath = m_userCertPath;
      cfg.m_strComKeyPath = userKeyPath();
      switch (c.automatic) {
        case Auto::Good:
          cfg.m_strComKeyPW = Saved(kPassword);
          break;
        case Auto::WrongPassword:
          cfg.m_strComKeyPW = Saved("not the password");
          break;
        case Auto::Undecryptable:
          // 48 bytes of text encoded in Base64 that were never encrypted, so decrypting them
          // fails.
          cfg.m_strComKeyPW = Base64Encode(std::string(48, 'x'));
          break;
        default:
          cfg.m_strComKeyPW.clear();
          break;
      }
    });
    m_selector.cancel = c.window == Window::Cancel;
    int inner = -1;
    if (c.window == Window::Reenter)
      m_selector.whileOpen = [&] {
        inner = m_manager->RunCertIf();
      };
    // Tick of the last login before the call, used to check that a call which did not log in
    // leaves it unchanged.
    const uint64_t loginTick = m_manager->LastLoginTick();

    EXPECT_EQ(m_manager->RunCertIf(), c.code);
    EXPECT_EQ(m_selector.shown, c.windows);
    EXPECT_EQ(m_manager->IsSigned(), c.signedAfter);
    if (c.window == Window::Reenter) {
      EXPECT_EQ(inner, 16024);
    }
    // A call that logged in, through the window or a good saved password, stamps the current tick
    // and signs as user1; a call that returned 0 without logging in keeps the old tick.
    if (c.code == 0 && c.windows + (c.automatic == Auto::Good) > 0) {
      EXPECT_EQ(m_manager->LastLoginTick(), m_clock->TickCount());
      EXPECT_NE(Signer().find("CN=홍길동"), std::string::npos);
    } else if (c.code == 0) {
      EXPECT_EQ(m_manager->LastLoginTick(), loginTick);
    }
  }
}

TEST_F(CertManagerTest, TheWindowListsTheCertificatesFoundAndMayRetryAPassword) {
  m_pki.InstallUser(m_home.path() + "/usb/NPKI", "user9", m_pki.user, kPassword);
  m_manager->SetSearchRoots({{npki(), CertCandidate::Media::HardDisk},
                             {m_home.path() + "/usb/NPKI", CertCandidate::Media::RemovableDisk}});
  tvxtest::WriteFile(m_home.file("Kor.ini"), "");
  tvxtest::WriteFile(m_home.file("ruzizavi_rir.ire"), "logo");
  // First a wrong password on user1, then the expired old certificate, both refused, then user2
  // with its password, which is accepted.
  m_selector.tries = {{1, "wrong"}, {0, kSecondPassword}, {2, kSecondPassword}};

  EXPECT_EQ(m_manager->RunCert(), 0);
  EXPECT_EQ(m_selector.answers, (std::vector<bool>{false, false, true}));
  // The three certificates on the hard disk, plus user9 on the removable disk, listed last.
  ASSERT_EQ(m_selector.lastFound.size(), 4u);
  const auto& found = m_selector.lastFound;
  EXPECT_NE(found[0].subject.find("CN=이영희"), std::string::npos) << found[0].subject;  // "old" sorts first
  EXPECT_TRUE(found[0].expired);
  EXPECT_NE(found[1].subject.find("CN=홍길동"), std::string::npos);
  EXPECT_FALSE(found[1].expired);
  EXPECT_NE(found[1].issuer.find("CN=Accredited Test CA"), std::string::npos);
  EXPECT_EQ(found[1].certPath, m_userCertPath);
  EXPECT_EQ(found[1].keyPath, userKeyPath());
  // The expiry is a 19-character date and time string.
  EXPECT_EQ(found[1].notAfter.size(), 19u);
  EXPECT_EQ(found[1].commonName, "홍길동()0001234567890123");
  EXPECT_EQ(found[1].issuerName, "Accredited Test CA");
  EXPECT_EQ(found[1].keyUsage,
            Certificate::kDigitalSignature | Certificate::kNonRepudiation | Certificate::kKeyEncipherment);
  EXPECT_FALSE(found[1].serial.empty());
  // user1 and user2 must have different serials.
  EXPECT_NE(found[1].serial, found[2].serial);
  EXPECT_EQ(m_selector.lastOptions.mode, CertSelectorOptions::Mode::Login);
  EXPECT_NE(found[2].subject.find("CN=김철수"), std::string::npos);
  EXPECT_EQ(found[3].media, CertCandidate::Media::RemovableDisk);
  EXPECT_TRUE(m_selector.lastOptions.korean);
  EXPECT_EQ(m_selector.lastOptions.logoPath, m_home.file("ruzizavi_rir.ire"));
  // The login went through user2, whose key uses the SeedSha1 scheme.
  EXPECT_NE(Signer().find("CN=김철수"), std::string::npos) << "the older key scheme opened";
  EXPECT_EQ(CountLog("[INFORM]KOR.ini, not Exist!!!", LOG_INFO), 0);

  // Without Kor.ini the window is told so and the log says it; without a window nobody can log in.
  std::remove(m_home.file("Kor.ini").c_str());
  m_selector.tries = {{1, kPassword}};
  EXPECT_EQ(m_manager->RunCert(), 0);
  // With Kor.ini gone, the window is told the language is not Korean, and the notice is logged
  // once for this call.
  EXPECT_FALSE(m_selector.lastOptions.korean);
  EXPECT_EQ(CountLog("[INFORM]KOR.ini, not Exist!!!", LOG_INFO), 1);
  m_manager->SetSelector(nullptr);
  // With no window set, RunCert returns 12002 and logs that the window is missing.
  EXPECT_EQ(m_manager->RunCert(), 12002);
  EXPECT_EQ(CountLog("[ERR]CertManagerMB.dll, Not Exist!!!", LOG_ERROR), 1);
  EXPECT_EQ(Signer(), "") << "a failed login leaves none behind";
}

TEST_F(CertManagerTest, ChoosingTheAutomaticLoginLeavesTheCurrentLoginAlone) {
  // An ordinary login through the window first, so the signer can be compared afterwards.
  ASSERT_EQ(m_manager->RunCertIf(), 0);
  const std::string before = Signer();
  m_selector.tries = {{2, kSecondPassword}};
  m_selector.whileOpen = [&] {
    EXPECT_EQ(m_manager->RunCertIf(), 16024) << "no login while the window is open";
  };
  std::string certPath, keyPath;
  // SetCertAutoLogin shows the window in ChooseOnly mode and returns the chosen paths; the signed
  // session stays the earlier user1 one.
  EXPECT_EQ(m_manager->SetCertAutoLogin(certPath, keyPath), 0);
  EXPECT_EQ(m_selector.lastOptions.mode, CertSelectorOptions::Mode::ChooseOnly);
  EXPECT_EQ(certPath, m_home.path() + "/NPKI/TestCA/USER/user2/signCert.der");
  EXPECT_EQ(keyPath, m_home.path() + "/NPKI/TestCA/USER/user2/signPri.key");
  EXPECT_TRUE(m_manager->IsSigned());
  EXPECT_EQ(Signer(), before);

  m_selector.cancel = true;
  certPath = keyPath = "unchanged";
  // Cancelling returns 12002 and writes nothing to the output paths.
  EXPECT_EQ(m_manager->SetCertAutoLogin(certPath, keyPath), 12002);
  EXPECT_EQ(certPath, "unchanged");
  EXPECT_EQ(Signer(), before);
}

TEST_F(CertManagerTest, BrowsedFoldersJoinTheListAndExpiredCertificatesAreNeverTaken) {
  // Certificates outside the searched media, in the three shapes a browsed folder may have.
  const std::string elsewhere = m_home.path() + "/elsewhere";
  m_pki.InstallUser(elsewhere + "/NPKI", "user9", m_pki.user, kPassword);
  std::vector<std::vector<CertCandidate>> added;
  // While the window is open, the browse callback runs on four folders: the top of the NPKI tree,
  // the CA folder, the user folder with a trailing slash, and a path that does not exist.
  m_selector.whileOpen = [&] {
    for (const std::string& folder :
         {elsewhere, elsewhere + "/NPKI/TestCA", elsewhere + "/NPKI/TestCA/USER/user9/", m_home.file("none")})
      added.push_back(m_selector.lastOptions.browse(folder));
  };
  m_selector.tries = {{3, kPassword}};  // the first browsed certificate, after the three found
  EXPECT_EQ(m_manager->RunCert(), 0);
  ASSERT_EQ(added.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    // Each of the three shapes finds the single user9 certificate, marked as on the hard disk.
    ASSERT_EQ(added[i].size(), 1u) << i;
    EXPECT_EQ(added[i][0].certPath, elsewhere + "/NPKI/TestCA/USER/user9/signCert.der");
    EXPECT_EQ(added[i][0].media, CertCandidate::Media::HardDisk);
  }
  EXPECT_TRUE(added[3].empty());
  EXPECT_NE(Signer().find("CN=홍길동"), std::string::npos);

  // A window that lets an expired certificate through still gets no login, nor a choice.
  class ChooseFirst : public CertSelector {
   public:
    bool Choose(const std::vector<CertCandidate>&, const CertSelectorOptions&, const Unlock&,
                size_t& chosen) override {
      chosen = 0;  // "old", expired
      return true;
    }
  } expiredChooser;
  // Even when the window reports that it chose index 0, the expired certificate, both RunCert and
  // SetCertAutoLogin refuse it.
  m_manager->SetSelector(&expiredChooser);
  EXPECT_EQ(m_manager->RunCert(), 12002);
  std::string certPath = "unchanged", keyPath;
  EXPECT_EQ(m_manager->SetCertAutoLogin(certPath, keyPath), 12002);
  EXPECT_EQ(certPath, "unchanged");
}

TEST_F(CertManagerTest, ValidatePwdTellsWhetherThePasswordOpensTheKey) {
  const std::string secondCert = m_home.path() + "/NPKI/TestCA/USER/user2/signCert.der";
  const struct {
    const char* name;
    std::string cert, key, password;
    int code;
  } cases[] = {
      {"right password", m_userCertPath, userKeyPath(), kPassword, 0},
      {"wrong password", m_userCertPath, userKeyPath(), "nope", CryptoStatus::kPasswordError},
      {"key of another certificate", secondCert, userKeyPath(), kPassword, CryptoStatus::kFormatError},
      {"missing certificate", m_home.file("none.der"), userKeyPath(), kPassword, 12002},
      {"missing key", m_userCertPath, m_home.file("none.key"), kPassword, CryptoStatus::kFileError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing certificate gives 12002, while a wrong password, a mismatched key and a missing
    // key each give their own CryptoStatus code.
    EXPECT_EQ(m_manager->ValidatePwd(c.cert, c.key, SecretString(c.password)), c.code);
  }
}

// A certificate past its validity period is refused wherever it would be used, not only in the window:
// the check of a typed password, and the automatic login, which tells the user once, in the window's
// words, however often a request asks for it.
TEST_F(CertManagerTest, AnExpiredCertificateIsRefusedOnEveryPathAndTheUserToldOnce) {
  class TellingShell : public HeadlessShell {
   public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
  } shell;
  // Messages meant for the user go to this shell so they can be counted; the shell is unset at the
  // end of the test.
  SetShellServices(&shell);
  const std::string oldCert = m_home.path() + "/NPKI/TestCA/USER/old/signCert.der";
  const std::string oldKey = m_home.path() + "/NPKI/TestCA/USER/old/signPri.key";

  // A typed password on the expired certificate is refused with the expired code.
  EXPECT_EQ(m_manager->ValidatePwd(oldCert, oldKey, SecretString("x")), CryptoStatus::kExpiredError);

  Edit([&](CDurCfg& cfg) {
    cfg.m_bBroker = false;
    cfg.m_nCertTime = 0;  // a login before every request
    cfg.m_bUseCertAutoLogin = 1;
    cfg.m_strComCertPath = oldCert;
    cfg.m_strComKeyPath = oldKey;
    cfg.m_strComKeyPW = Saved("x");
  });
  // Three requests, each with a login due; every one fails and leaves nothing signed.
  for (int request = 0; request < 3; ++request) {
    EXPECT_EQ(m_manager->RunCertIf(), 12002);
    EXPECT_FALSE(m_manager->IsSigned());
  }
  EXPECT_EQ(m_selector.shown, 0);
  // The selection window never opened, and the shell showed the expired text exactly once.
  EXPECT_EQ(shell.shown, std::vector<std::string>{CCertManager::kExpiredCertText});
  std::string sealed;
  std::unique_ptr<CertExchange> exchange;
  EXPECT_LT(m_manager->SignAndEnvelopeData("body", sealed, exchange), 1) << "nothing is signed";
  SetShellServices(nullptr);
}

// A certificate whose validity period has not begun (issued for later, or the computer's clock behind)
// is refused on the same paths, in words of its own that tell the user to check the clock, never in
// the words for an expired one; the window's list marks it apart from the expired ones.
TEST_F(CertManagerTest, ACertificateNotValidYetIsRefusedInItsOwnWords) {
  class TellingShell : public HeadlessShell {
   public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
  } shell;
  SetShellServices(&shell);
  // zfuture sorts after user2, so it becomes the fourth entry in the list.
  const std::string newCert = m_pki.InstallUser(npki(), "zfuture", m_pki.futureUser, "x");
  const std::string newKey = m_home.path() + "/NPKI/TestCA/USER/zfuture/signPri.key";

  EXPECT_EQ(m_manager->ValidatePwd(newCert, newKey, SecretString("x")), CryptoStatus::kNotYetValidError);
  Edit([&](CDurCfg& cfg) {
    cfg.m_bBroker = false;
    cfg.m_bUseCertAutoLogin = 1;
    cfg.m_strComCertPath = newCert;
    cfg.m_strComKeyPath = newKey;
    cfg.m_strComKeyPW = Saved("x");
  });
  // Two calls produce one message, the not-yet-valid text, and one error line naming the path and
  // the validity period.
  EXPECT_EQ(m_manager->RunCertIf(), 12002);
  EXPECT_EQ(m_manager->RunCertIf(), 12002);
  EXPECT_EQ(shell.shown, std::vector<std::string>{CCertManager::kNotYetValidCertText});
  EXPECT_EQ(CountLog("[ERR]RunCertAutoLogin: the certificate " + newCert + " is not valid yet (" +
                         m_pki.futureUser.cert.NotBefore() + " - " + m_pki.futureUser.cert.NotAfter() + ")",
                     LOG_ERROR),
            1);

  // Searched at the current real time; zfuture is flagged both expired and not yet valid.
  const std::vector<CertCandidate> found = FindUserCertificates(
      *m_manager->Toolkit(), {{npki(), CertCandidate::Media::HardDisk}}, std::time(nullptr));
  ASSERT_EQ(found.size(), 4u);
  const struct {
    const char* user;
    bool expired, notYetValid;
  } rows[] = {
      {"old", true, false}, {"user1", false, false}, {"user2", false, false}, {"zfuture", true, true}};
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(rows[i].user);
    EXPECT_NE(found[i].certPath.find(rows[i].user), std::string::npos) << found[i].certPath;
    EXPECT_EQ(found[i].expired, rows[i].expired);
    EXPECT_EQ(found[i].notYetValid, rows[i].notYetValid);
  }
  SetShellServices(nullptr);
}

TEST_F(CertManagerTest, SavedPasswordsUseTheInstallationsOwnKey) {
  const CryptoToolkit& kit = *m_manager->Toolkit();
  const std::string keyFile = m_home.file(kCertPasswordKeyFileName);
  std::string saved = "stale";
  SecretString back;
  EXPECT_FALSE(DecryptCertPassword(kit, "AAAA", back, keyFile)) << "no key yet, none is made for reading";
  // A failed read must not create the key file.
  EXPECT_FALSE(std::filesystem::exists(keyFile));

  // The first encryption creates the key file, 16 bytes long and readable by the owner only.
  ASSERT_TRUE(EncryptCertPassword(kit, SecretString(kPassword), saved, keyFile));
  struct stat st {};
  ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 16);
  // The saved form must not contain the password text.
  EXPECT_EQ(saved.find(kPassword), std::string::npos);
  ASSERT_TRUE(DecryptCertPassword(kit, saved, back, keyFile));
  EXPECT_EQ(back.view(), kPassword);
  std::string again;
  ASSERT_TRUE(EncryptCertPassword(kit, SecretString(kPassword), again, keyFile));
  EXPECT_NE(again, saved) << "a fresh IV each time";

  // Empty, over-long and undecryptable inputs yield nothing, never the text itself.
  EXPECT_FALSE(EncryptCertPassword(kit, SecretString(""), saved, keyFile));
  // A failed encryption leaves the output empty instead of keeping the stale value.
  EXPECT_EQ(saved, "");
  EXPECT_FALSE(EncryptCertPassword(kit, SecretString(std::string(260, 'p')), saved, keyFile));
  EXPECT_EQ(saved, "");
  // An empty value, plain text and a short Base64 value each fail to decrypt and leave the output
  // empty.
  for (const std::string& bad : {std::string(), std::string("plain text"), Base64Encode("short")}) {
    EXPECT_FALSE(DecryptCertPassword(kit, bad, back, keyFile));
    EXPECT_TRUE(back.empty());
  }
  // Another installation's key does not open it, and a damaged key file is never replaced.
  tvxtest::TempHome other;
  std::string foreign;
  ASSERT_TRUE(
      EncryptCertPassword(kit, SecretString(kPassword), foreign, other.file(kCertPasswordKeyFileName)));
  // A value saved under another home's key must not decrypt to the password here.
  EXPECT_FALSE(DecryptCertPassword(kit, foreign, back, keyFile) && back.view() == kPassword);
  tvxtest::WriteFile(keyFile, "short");
  // A key file of the wrong size makes encryption fail, and the file reads back unchanged.
  EXPECT_FALSE(EncryptCertPassword(kit, SecretString(kPassword), saved, keyFile));
  std::ifstream damaged(keyFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(damaged), {}), "short");
}

TEST_F(CertManagerTest, DoInitializeNeedsAFolderAndTheToolkit) {
  CCertManager fresh;
  // An empty folder fails, and so does a module path that does not exist; after both, the toolkit
  // is still null.
  EXPECT_FALSE(fresh.DoInitialize(""));
  EXPECT_FALSE(fresh.DoInitialize(m_home.path(), "/nonexistent/ossl-modules"));
  EXPECT_EQ(fresh.Toolkit(), nullptr);
  // The same object still initializes once it is given a valid folder alone.
  EXPECT_TRUE(fresh.DoInitialize(m_home.path()));
  EXPECT_NE(fresh.Toolkit(), nullptr);
}
