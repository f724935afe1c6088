#pragma once
// What the look-up tests share: a program folder whose settings point the look-ups at a fake service
// (through the broker, or protected to the check server), the error table, a recording message sink
// that answers the boxes, a recording log window, a scripted user of the consent steps, a visibly sealing
// certificate object for protected requests, and readers of what the service received.
#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "dialogs/lookups/ConsentFlow.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/DurItem.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/FakeCertPeer.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"

namespace lookuptest {

using tvxtest::Reply;
using tvxtest::WireTable;

// The user's side of the consent steps of a look-up's Ui: answers the code dialog with `smsCode`
// (declines without one) and records every code request and page.
template <typename Ui>
class ScriptedConsentUser : public Ui {
 public:
  bool AskSmsCode(const dialogs::SmsCodeRequest& request, std::u16string& code) override {
    smsRequests.push_back(request);
    if (!smsCode)
      return false;
    code = *smsCode;
    return true;
  }
  bool ShowWebPage(const std::u16string& address) override {
    pages.push_back(address);
    return true;
  }

  std::optional<std::u16string> smsCode;
  std::vector<dialogs::SmsCodeRequest> smsRequests;
  std::vector<std::u16string> pages;
};

class LookupTest : public ::testing::Test {
 protected:
  static constexpr const char* kJumin = "8001011234567";
  static constexpr const char* kAdmin = "11111111";
  static constexpr const char* kLicence = "12345";

  void SetUp() override {
    tvxtest::EnsureWidgetApp();
    Configure(true, false);
    net::InitErrorState();
    net::LoadErrorCodeTable();
    core::g_durLogger.SetSink(m_log);
    net::g_bUnsentMode = false;
  }

  void TearDown() override {
    net::SetCertAccess(nullptr);
    core::g_durLogger.SetSink(nullptr);
    net::g_bUnsentMode = false;
    core::g_cfgDur.Publish(core::CDurCfg());
  }

  // Through the broker (requests in the clear, connection type "B"), or to the check server with
  // protected requests ("C"); [Log] Debug as asked.
  void Configure(bool broker, bool debug) {
    const std::string port = std::to_string(m_service.Port());
    m_home.write("tarvenix.ini", "[Server]\nHost2=127.0.0.1\nPort2=" + port +
                                     "\nTimeOut=5000\nTimeOut_Connect=5000\n[Broker]\nBroker=" +
                                     (broker ? "1" : "0") + "\nBRO_Host1=127.0.0.1\nBRO_Port1=" + port +
                                     "\n[Log]\nLog=1\nDebug=" + (debug ? "1" : "0") + "\n");
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    if (!broker) {
      m_cert.signedIn = true;
      net::SetCertAccess(&m_cert);
      m_service.SetProtection(&m_peer);
    }
  }

  // The request types (field 4) of every request of `msgCode`, in order.
  std::vector<std::string> Types(const std::string& msgCode) {
    std::vector<std::string> types;
    for (const auto& row : m_service.Script().FirstRows(msgCode))
      types.push_back(row.size() > 3 ? row[3] : "?");
    return types;
  }

  // A reply of one consent status row.
  static Reply Status(const std::string& sms, const std::string& consent, const std::string& param,
                      const std::string& address, const std::string& channel) {
    return Reply::Status('0', {WireTable{{sms, consent, param, address, channel}}});
  }

  // Every entry the log window received and the text of every log file the run wrote (UTF-8).
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    {
      std::lock_guard lock(m_log->mutex);
      for (const auto& e : m_log->entries)
        texts.push_back(e.message);
    }
    if (DIR* dir = ::opendir(m_home.file("log").c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.')
          texts.push_back(plat::Cp949ToUtf8(m_home.read(std::string("log/") + e->d_name)));
      }
      ::closedir(dir);
    }
    return texts;
  }
  // With [Log] Debug on, the exchanges were dumped, and none of `healthTexts` (UTF-8) is in any log.
  void ExpectDumpedWithout(const std::vector<std::string>& healthTexts) {
    const std::vector<std::string> texts = LogTexts();
    int lengths = 0;
    for (const std::string& text : texts) {
      for (const std::string& health : healthTexts)
        EXPECT_EQ(text.find(health), std::string::npos) << health << " in " << text;
      if (text.find("= <length ") != std::string::npos)
        ++lengths;
    }
    EXPECT_GT(lengths, 0) << "the answers were dumped as lengths";
  }

  // The texts of every message dialog and box shown, in order.
  std::vector<std::u16string> Shown() const { return m_sink.Texts(); }
  static std::u16string ErrorLine(int code, const std::string& text) {
    return plat::Utf8ToUtf16("오류코드:" + std::to_string(code) + ", " + text);
  }

  tvxtest::TempHome m_home;
  tvxtest::FakeService m_service;
  tvxtest::RecordingMessageSink m_sink;
  tvxtest::ScopedMessageSink m_sinkGuard{m_sink};
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::FakeCert m_cert;
  tvxtest::FakeCertPeer m_peer;
};

}  // namespace lookuptest
