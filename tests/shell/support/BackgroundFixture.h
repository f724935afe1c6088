#pragma once
// Shared set-up of the tests of the main frame's background work (component sync, resend, settings
// report, keep-alive): a temporary program folder with its INI files, virtual-time timers, the
// frame's three worker slots, a window that hands the workers' messages to the pieces as the frame
// does, a certificate stand-in, a recording log window and message sink, and the fake service on
// loopback as check server, broker and sync server.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logs/DurLogger.h"
#include "core/logs/LogFile.h"
#include "core/settings/DurCfg.h"
#include "core/store/WordsOnTheirWay.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItem.h"
#include "net/transport/UnsentMode.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "platform/threads/TimerSet.h"
#include "platform/threads/UiPost.h"
#include "platform/time/Clock.h"
#include "shell/frame/WorkerSlot.h"
#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/FakeCertPeer.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"

namespace shelltest {

// Hands every post on to the window and counts them by message, so a test can wait until a worker
// has queued a message without letting the window deliver it.
class PostWatch : public plat::MessageTarget {
 public:
  explicit PostWatch(plat::MessageTarget& window) : m_window(window) {}
  using plat::MessageTarget::Post;
  bool Post(unsigned id, plat::WParam w, plat::LParam l, plat::PostTicket ticket) override {
    const bool ok = m_window.Post(id, w, l, std::move(ticket));
    std::lock_guard lock(m_mu);
    ++m_counts[id];
    m_cv.notify_all();
    return ok;
  }
  // Waits (bounded) until `n` messages `id` have been posted in all.
  bool WaitFor(unsigned id, int n, int timeoutMs = 5000) {
    std::unique_lock lock(m_mu);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_counts[id] >= n; });
  }
  int Count(unsigned id) {
    std::lock_guard lock(m_mu);
    return m_counts[id];
  }

 private:
  plat::MessageTarget& m_window;
  std::mutex m_mu;
  std::condition_variable m_cv;
  std::map<unsigned, int> m_counts;
};

// The timers' virtual time as a clock: what is timed by a clock (the marks of words on their way,
// core/store/WordsOnTheirWay.h) moves with the timers, so a request given up at its bound has passed it.
class TimersClock : public plat::Clock {
 public:
  explicit TimersClock(const plat::FakeTimerSet& timers) : m_timers(timers) {}
  plat::LocalTime Now() const override { return plat::SystemClock().Now(); }
  uint64_t TickCount() const override { return 1000 + m_timers.Now(); }

 private:
  const plat::FakeTimerSet& m_timers;
};

class BackgroundTest : public ::testing::Test {
 protected:
  static constexpr unsigned kTimeOut = 3000;
  static constexpr unsigned kTimeOutConnect = 5000;

  void SetUp() override {
    tvxtest::EnsureQtApp();
    net::InitErrorState();
    net::LoadErrorCodeTable();
    core::g_durLogger.SetSink(m_log);
    m_login.signedIn = true;
    net::SetCertAccess(&m_login);
    net::g_hMainWnd = &m_watch;
    net::g_bUnsentMode = false;
    core::g_strAdminCodeA.Set("11111111");
    Ini("tarvenix.ini", "Server", "Host1", "127.0.0.1");
    Ini("tarvenix.ini", "Server", "Port1", std::to_string(m_service.Port()));
    Ini("tarvenix.ini", "Server", "Host2", "127.0.0.1");
    Ini("tarvenix.ini", "Server", "Port2", std::to_string(m_service.Port()));
    Ini("tarvenix.ini", "Server", "TimeOut", std::to_string(kTimeOut));
    Ini("tarvenix.ini", "Server", "TimeOut_Connect", std::to_string(kTimeOutConnect));
    Ini("tarvenix.ini", "Option", "Cert_Time", "30");
    Ini("Sched.ini", "SyncDB", "AdminCode", "11111111");
    Reload();
    core::g_cfgDur->CreateFolders();
    core::g_logSync.SetPath(core::g_cfgDur->m_strSyncHistPath);
    core::g_logResend.SetPath(core::g_cfgDur->m_strResendHistPath);
    m_service.SetProtection(&m_peer);
    core::WordsOnTheirWay::UseClock(&m_timersClock);
  }
  void TearDown() override {
    core::WordsOnTheirWay::UseClock(nullptr);
    for (WorkerSlot* slot : {&m_dbThread, &m_durThread, &m_aliveThread})
      slot->Quit();
    EXPECT_TRUE(m_retired.JoinAll(plat::WorkerThread::kJoinBoundMs));
    QCoreApplication::sendPostedEvents();
    net::g_hMainWnd = nullptr;
    net::SetCertAccess(nullptr);
    core::g_durLogger.SetSink(nullptr);
    core::g_strAdminCodeA.Set("");
    core::g_cfgDur.Publish(core::CDurCfg());
  }

  using WorkerSlot = shell::WorkerSlot;

  void Ini(const std::string& file, const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(plat::WriteProfileString(m_home.file(file), section, key, value));
  }
  static void Reload() { ASSERT_TRUE(core::g_cfgDur.Initialize()); }
  void UseBroker(int port) {
    Ini("tarvenix.ini", "Broker", "Broker", "1");
    Ini("tarvenix.ini", "Broker", "BRO_Host1", "127.0.0.1");
    Ini("tarvenix.ini", "Broker", "BRO_Port1", std::to_string(port));
    Reload();
  }

  // What the frame's window does with the workers' messages; each test's pieces fill it in.
  virtual plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) {
    if (id == plat::WM_DUR_COMPLETE)
      return plat::RunCompletion(w, l);
    return 0;
  }
  // What the frame does when one of its timers fires (it kills the timer first).
  virtual void OnTimer(unsigned) {}

  // Spins the user-interface loop until `done` holds (bounded).
  static bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return tvxtest::RunUntil(done, timeoutMs);
  }
  // Delivers what the window has queued so far.
  static void Deliver() { QCoreApplication::sendPostedEvents(); }

  // The history file's records, oldest first.
  static std::vector<core::SLogOne> History(core::CLogFile& file) {
    std::vector<core::SLogOne> records;
    core::CLogFile reader;
    reader.SetPath(file.GetPath());
    if (!reader.Open())
      return records;
    for (int i = 0; i < reader.CountRecords(); ++i) {
      core::SLogOne record;
      if (reader.ReadRecord(record, i))
        records.push_back(record);
    }
    reader.Close();
    return records;
  }
  std::vector<core::SLogEntry> LogEntries(int level) {
    std::lock_guard lock(m_log->mutex);
    std::vector<core::SLogEntry> out;
    for (const auto& e : m_log->entries)
      if (e.level == level)
        out.push_back(e);
    return out;
  }
  bool Logged(const std::string& message, int level) {
    for (const auto& e : LogEntries(level))
      if (e.message == message)
        return true;
    return false;
  }

  tvxtest::TempHome m_home;
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::FakeCert m_login;
  tvxtest::FakeCertPeer m_peer;
  tvxtest::FakeService m_service;
  tvxtest::RecordingMessageSink m_messages;
  tvxtest::ScopedMessageSink m_messageGuard{m_messages};
  plat::FakeTimerSet m_timers;
  TimersClock m_timersClock{m_timers};
  shell::RetiredWorkers m_retired;
  WorkerSlot m_dbThread{m_retired};
  WorkerSlot m_durThread{m_retired};
  WorkerSlot m_aliveThread{m_retired};
  plat::UiWindow m_window{[this](unsigned id, plat::WParam w, plat::LParam l) {
    return Route(id, w, l);
  }};
  PostWatch m_watch{m_window};
  bool m_timerHandlerSet = [this] {
    m_timers.SetHandler([this](unsigned id) {
      m_timers.KillTimer(id);
      OnTimer(id);
    });
    return true;
  }();
};

}  // namespace shelltest
