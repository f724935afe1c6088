#pragma once
// Shared set-up of the settings-window and certificate-window tests: a temporary program folder with
// "tarvenix.ini" and "Sched.ini", the test PKI's user certificates in its NPKI folder (two good ones
// and an expired one), the certificate object over them, a recording main frame and a recording
// message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CertManager.h"
#include "net/certificates/CertPassword.h"
#include "platform/files/IniFile.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "platform/time/Clock.h"
#include "shell/settings/DurConfigForm.h"
#include "tests/support/fakes/FakeCertSelector.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"

namespace shelltest {

inline constexpr const char* kUserPassword = "user-pw#1";
inline constexpr const char* kSecondPassword = "second-pw#2";

// The main frame as the settings window sees it: the numbers of the posted messages in order, and its
// timers on virtual time.
class FakeFrame : public plat::MessageTarget {
 public:
  using plat::MessageTarget::Post;
  bool Post(unsigned id, plat::WParam, plat::LParam, plat::PostTicket) override {
    posted.push_back(id);
    if (onPost)
      onPost(id);
    return true;
  }
  std::vector<unsigned> posted;
  std::function<void(unsigned)> onPost;
  plat::FakeTimerSet timers;
};

class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() {
    core::g_durLogger.SetSink(m_log);
    WriteSettings(true, "11112345");
    m_userCert = m_pki.InstallUser(Npki(), "user1", m_pki.user, kUserPassword);
    m_secondCert = m_pki.InstallUser(Npki(), "user2", m_pki.secondUser, kSecondPassword);
    m_expiredCert = m_pki.InstallUser(Npki(), "old", m_pki.expiredUser, "x");
    m_manager = std::make_unique<net::CCertManager>(m_clock);
    EXPECT_TRUE(m_manager->DoInitialize(m_home.path()));
    m_manager->SetSearchRoots({{Npki(), net::CertCandidate::Media::HardDisk}});
    m_manager->SetSelector(&m_picker);
  }
  ~ConfigTest() override {
    // No password, typed or saved, reaches the log or any file of the program folder in the clear.
    {
      std::lock_guard lock(m_log->mutex);
      for (const auto& e : m_log->entries) {
        for (const char* secret : {kUserPassword, kSecondPassword})
          EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
      }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path())) {
      if (!entry.is_regular_file())
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const char* secret : {kUserPassword, kSecondPassword})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }
    core::g_durLogger.SetSink(nullptr);
    core::g_cfgDur.Publish(core::CDurCfg());
  }

  // Fresh INI files: every setting the window shows, with [Menu] DurSetting as given.
  void WriteSettings(bool durSetting, const std::string& adminCode) {
    m_home.write(
        "tarvenix.ini",
        "[Server]\nHost1=127.0.0.1\nPort1=9203\nHost2=127.0.0.2\nPort2=9201\nTimeOut=10000\n"
        "TimeOut_Connect=5000\n[Option]\nCert_Time=60\nStart_Cert=0\nSyncDB_Clock=3\nLEDONOFF=1\n"
        "OldVio=0\n[Log]\nLog=0\n[Broker]\nBroker=0\nBRO_Host1=10.1.1.1\nBRO_Port1=0\n[Menu]\nDurSetting=" +
            std::string(durSetting ? "1" : "0") + "\n");
    m_home.write("Sched.ini",
                 "[SyncDB]\nUser=1\nAdminCode=" + adminCode +
                     "\n[SendDur]\nLogin=1\nUser=1\nExitMsg=1\nRetryCycle=10\n[Alimi]\nRetryCycle=60\n"
                     "ExitMsg=1\nAlimiWinTimeout=3\nUseAlimi=1\n");
  }
  // Saves the automatic login as the settings window would have saved it.
  void SaveAutoLogin(const std::string& cert, const std::string& savedPassword) {
    const std::string key = cert.substr(0, cert.rfind('/') + 1) + "signPri.key";
    SetIni("Option", "UseCertAutoLogin", "1");
    SetIni("Option", "ComCertPath", cert);
    SetIni("Option", "ComKeyPath", key);
    SetIni("Option", "ComKeyPW", savedPassword);
  }
  std::string Encrypted(const std::string& password) {
    std::string saved;
    EXPECT_TRUE(net::EncryptCertPassword(*m_manager->Toolkit(), net::SecretString(password), saved,
                                         m_manager->SavedPasswordKeyPath()));
    return saved;
  }

  std::string Ini(const char* section, const char* key) const {
    return plat::GetProfileString(m_home.file("tarvenix.ini"), section, key, "<missing>");
  }
  std::string Sched(const char* section, const char* key) const {
    return plat::GetProfileString(m_home.file("Sched.ini"), section, key, "<missing>");
  }
  void SetIni(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(plat::WriteProfileString(m_home.file("tarvenix.ini"), section, key, value));
  }
  void SetSched(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(plat::WriteProfileString(m_home.file("Sched.ini"), section, key, value));
  }
  std::string Npki() const { return m_home.path() + "/NPKI"; }
  static std::string KeyOf(const std::string& cert) {
    return cert.substr(0, cert.rfind('/') + 1) + "signPri.key";
  }

  shell::ConfigServices Services() {
    return {core::g_cfgDur, m_manager.get(), m_frame, m_frame.timers, [this](const std::u16string& text) {
              m_messages.push_back(text);
            }};
  }

  const tvxtest::TestPki& m_pki = tvxtest::TestPki::Get();
  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  plat::FakeClock m_clock;
  std::unique_ptr<net::CCertManager> m_manager;
  tvxtest::FakeCertSelector m_picker;
  FakeFrame m_frame;
  std::vector<std::u16string> m_messages;
  std::string m_userCert, m_secondCert, m_expiredCert;
};

}  // namespace shelltest
