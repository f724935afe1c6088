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
    service.Script().SetDefault(Reply::Status('0'));  // every component is current
  }
  void TearDown() override {
    run.reset();
    BackgroundTest::TearDown();
  }

  plat::LParam Route(unsigned id, plat::WParam w, plat::LParam l) override {
    if ((id == plat::WM_DB_COMPLETE || id == plat::WM_DB_PROGRESS) && run)
      run->OnStepMessage(id, l);
    return BackgroundTest::Route(id, w, l);
  }

  int recorded_ = 0;
  std::unique_ptr<shell::ManualSyncRun> run =
      std::make_unique<shell::ManualSyncRun>(core::g_logSync, shell::MakeDbThreadStep(), window, *this);

 private:
  void ArmStepTimer(int) override {}
  void StopStepTimer() override {}
  void StepRecorded() override { ++recorded_; }
  bool Going() const override { return false; }
};

TEST_F(ManualSyncRunTest, TheChosenComponentsAreSyncedInTurnIntoTheHistory) {
  home.write("m.db", std::string(200, 'm'));  // the drug database is installed, the help topics are not
  run->BuildTasks({u"DURMASTERDB", u"HELP", u"KSIGN"});  // KSIGN is not one of the six: no task
  ASSERT_EQ(run->Tasks().size(), 2u);
  run->Start();
  ASSERT_TRUE(RunUntil([&] { return recorded_ == 2 && !run->IsSyncing(); }));
  EXPECT_EQ(service.Script().VersionsAsked(), (std::vector<std::string>{"DURMASTERDB:20260101", "HELP:0"}));
  const auto history = History(core::g_logSync);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].Detail(), "DURMASTERDB:20260101");
  EXPECT_EQ(history[1].Detail(), "HELP:0");
  for (const auto& record : history)
    EXPECT_EQ(record.Result(), "성공/동일 버전");
  for (const auto& task : run->Tasks())
    EXPECT_EQ(task.done, 1);
  EXPECT_TRUE(net::SyncClaim::TryTake().IsHeld()) << "the sync slot stayed taken";
}

}  // namespace
