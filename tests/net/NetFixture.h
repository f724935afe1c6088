#pragma once
// Shared set-up of the transport tests: the Qt application object the worker loops need, a temporary
// program folder, settings that point the check endpoint at a fake service, a recording log window,
// and small helpers to build requests and to spin the UI loop.
#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItem.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"

namespace nettest {

// Rows of fields as the request builders add them.
inline std::unique_ptr<net::CDurItem> MakeRequest(const std::string& msgCode,
                                                  const std::vector<std::vector<std::string>>& rows,
                                                  bool crypt) {
  auto request = std::make_unique<net::CDurItem>();
  request->m_strMsgCode = msgCode;
  request->m_bCrypt = crypt;
  auto item = std::make_unique<core::CItemMsg>();
  for (const auto& fields : rows) {
    core::CStringArrayA row;
    for (const auto& f : fields)
      row.Add(f);
    item->AddRow(row);
  }
  request->m_request.AddItem(std::move(item));
  return request;
}

// The reply's tables as plain rows, for comparisons.
inline std::vector<tvxtest::WireTable> Tables(core::CPacket& packet) {
  std::vector<tvxtest::WireTable> out;
  packet.Rewind();
  while (core::CItemMsg* item = packet.Next()) {
    tvxtest::WireTable t;
    for (int r = 0; r < item->GetRowCount(); ++r) {
      const core::CDataMsg& row = item->GetRow(r);
      std::vector<std::string> fields;
      for (int c = 0; c < row.GetSize(); ++c)
        fields.push_back(row.GetAt(c));
      t.push_back(std::move(fields));
    }
    out.push_back(std::move(t));
  }
  return out;
}

class FakeShell : public net::HeadlessShell {
 public:
  int StartSyncUser(const std::string& reason) override {
    reasons.push_back(reason);
    return 16000;
  }
  std::vector<std::string> reasons;
};

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tvxtest::EnsureQtApp();
    net::InitErrorState();
    net::LoadErrorCodeTable();
    core::g_durLogger.SetSink(m_log);
    net::SetCertAccess(&m_cert);
    net::SetShellServices(&m_shell);
    net::g_bUnsentMode = false;
    core::g_strAdminCodeA.Set("11111111");
    Configure("127.0.0.1", m_service.Port());
  }
  void TearDown() override {
    core::g_durLogger.SetSink(nullptr);
    net::SetCertAccess(nullptr);
    net::SetShellServices(nullptr);
    net::g_hMainWnd = nullptr;
    core::g_cfgDur.Publish(core::CDurCfg());
  }

  // The settings' time-outs, which a Send without time-outs of its own takes.
  static constexpr uint32_t kSettingsTimeOutMs = 5000;

  static void Configure(const std::string& host, int port, bool broker = false) {
    core::CDurCfg cfg;
    cfg.m_bBroker = broker;
    (broker ? cfg.m_strBroHost1 : cfg.m_strHost2) = plat::Utf8ToUtf16(host);
    (broker ? cfg.m_nBroPort1 : cfg.m_nPort2) = port;
    cfg.m_nTimeOut = kSettingsTimeOutMs;
    cfg.m_nTimeOutConnect = kSettingsTimeOutMs;
    core::g_cfgDur.Publish(cfg);
  }

  int CountLog(const std::string& message) {
    std::lock_guard lock(m_log->mutex);
    return static_cast<int>(std::count_if(m_log->entries.begin(), m_log->entries.end(),
                                          [&](const core::SLogEntry& e) { return e.message == message; }));
  }

  // Spins the UI loop until `done` holds or timeoutMs passes.
  static bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    return tvxtest::RunUntil(done, timeoutMs);
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::FakeCert m_cert;
  FakeShell m_shell;
  tvxtest::FakeService m_service;
};

}  // namespace nettest
