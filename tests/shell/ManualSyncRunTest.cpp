// The history window's manual sync with its real step (a sync worker on the loopback fake service): the
// chosen components are asked for one after another, each step's record lands in the sync history, and
// the sync slot is free again at the end. A component whose file is missing is asked for as version "0"
// (the whole package).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/updates/SyncClaim.h"
#include "shell/tools/ManualSyncRun.h"
#include "tests/shell/support/BackgroundFixture.h"

namespace {

using tvxtest::Reply;

class ManualSyncRunTest : public shelltest::BackgroundTest, public shell::ManualSyncHost {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    for (const char* section : {"DURMASTERDB", "TARVENIX", "HELP", "CERT", "ORBALITH", "MEDIDB"})
      Ini("Version.ini", section, "Version", std::string(section) == "TARVENIX" ? "031200" : "20260101");
    Reload();
    m_service.Script().SetDefault(Reply::Status('0'));  // every component is current
  }
  void TearDown() override {
    m_run.reset();
    BackgroundTest::TearDown();
  }

  plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) override {
    if ((id == plat::WM_DB_COMPLETE || id == plat::WM_DB_PROGRESS) && m_run)
      m_run->OnStepMessage(id, l);
    return BackgroundTest::Route(id, w, l);
  }

  int m_recorded = 0;
  std::unique_ptr<shell::ManualSyncRun> m_run =
      std::make_unique<shell::ManualSyncRun>(core::g_logSync, shell::MakeDbThreadStep(), m_window, *this);

 private:
  void ArmStepTimer(int) override {}
  void StopStepTimer() override {}
  void StepRecorded() override { ++m_recorded; }
  bool Going() const override { return false; }
};

TEST_F(ManualSyncRunTest, TheChosenComponentsAreSyncedInTurnIntoTheHistory) {
  m_home.write("m.db", std::string(200, 'm'));  // the drug database is installed, the help topics are not
  m_run->BuildTasks({u"DURMASTERDB", u"HELP", u"KSIGN"});  // KSIGN is not one of the six: no task
  ASSERT_EQ(m_run->Tasks().size(), 2u);
  m_run->Start();
  ASSERT_TRUE(RunUntil([&] { return m_recorded == 2 && !m_run->IsSyncing(); }));
  EXPECT_EQ(m_service.Script().VersionsAsked(), (std::vector<std::string>{"DURMASTERDB:20260101", "HELP:0"}));
  const auto history = History(core::g_logSync);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].Detail(), "DURMASTERDB:20260101");
  EXPECT_EQ(history[1].Detail(), "HELP:0");
  for (const auto& record : history)
    EXPECT_EQ(record.Result(), "성공/동일 버전");
  for (const auto& task : m_run->Tasks())
    EXPECT_EQ(task.done, 1);
  EXPECT_TRUE(net::SyncClaim::TryTake().IsHeld()) << "the sync slot stayed taken";
}

}  // namespace
