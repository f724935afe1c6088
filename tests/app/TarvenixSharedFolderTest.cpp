// Two programs on one program folder: a user logged in twice (a local and a remote session, each with a
// runtime folder of its own, so the session's instance lock does not meet the other's) has each
// session's bus start a tarvenix for automation on the same folder. The folder's stored checks are
// sent by one program at a time, and each exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::ObjectRef;
using automation::Variant;
using tvxtest::Reply;

constexpr int kBoundMs = 90000;
constexpr int kStored = 30;

std::u16string Grant(int n) {
  return plat::Utf8ToUtf16(plat::FormatC("20261212%05d", n));
}

int StoredChecks(const tvxtest::TempHome& home) {
  core::CppSQLite3DB db;
  db.openReadOnly(home.file("tarvenix.db"));
  return db.execScalar("SELECT count(*) FROM DUR_PRSC");
}

TEST(TarvenixSharedFolderTest, TwoProgramsOnOneFolderSendEachStoredCheckOnce) {
  tvxtest::TempHome home;
  tvxtest::FakeService service;
  tvxtest::RunningTarvenix first(home);
  tvxtest::RunningTarvenix second(home);
  first.UseBroker(service.Port());  // the folder's settings, which both read
  const std::string runtime = home.file("second-session");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  second.Environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
  service.Script().On("N0100", Reply::Status('3'));
  ASSERT_TRUE(first.Start()) << first.Failure();
  ASSERT_TRUE(second.Start()) << second.Failure();

  // The checks the first program keeps for later while the service is unavailable.
  int kept = 0;
  ASSERT_TRUE(tvxtest::CallWithin(
      kBoundMs,
      [&] {
        auto session = first.Connect();
        ObjectRef client;
        if (!session || session->CreateObject(u"QuvaDur.Client", client) != automation::kOk)
          return;
        for (int n = 1; n <= kStored; ++n) {
          ObjectRef prescription, results;
          Variant answer;
          if (session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
              session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
            return;
          const std::u16string grant = Grant(n);
          tvxtest::FillSamplePrescription(*prescription, grant.c_str());
          if (quvadur::CallMember(*client, u"Check", {Variant(prescription), Variant(results)}, &answer) ==
                  automation::kOk &&
              answer.I4() == 0)
            ++kept;
        }
      },
      [&] { first.Terminate(); }));
  ASSERT_EQ(kept, kStored);
  ASSERT_EQ(StoredChecks(home), kStored);

  // The service is back and takes a little while per check, so that two runs would overlap; both
  // programs are asked to send at once.
  Reply slow = Reply::Status('0');
  slow.delayMs = 50;
  service.Script().On("N0400", slow);
  std::thread other([&] { second.CallClientMember(u"SendUnreportedResults", {}, nullptr, kBoundMs); });
  first.CallClientMember(u"SendUnreportedResults", {}, nullptr, kBoundMs);
  other.join();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (StoredChecks(home) > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(StoredChecks(home), 0) << first.LogText();
  // What either program still had under way has arrived or gone when both have ended.
  EXPECT_EQ(first.Terminate(), 0);
  EXPECT_EQ(second.Terminate(), 0);

  const auto resent = service.Script().Received("N0400");
  for (int n = 1; n <= kStored; ++n) {
    const std::string grant = plat::Utf16ToCp949(Grant(n));
    const auto times = std::count_if(resent.begin(), resent.end(), [&](const tvxtest::ReceivedMessage& m) {
      const auto& header = m.tables.at(0).at(0);
      return std::find(header.begin(), header.end(), grant) != header.end();
    });
    EXPECT_EQ(times, 1) << plat::Utf16ToUtf8(Grant(n));
  }
  EXPECT_EQ(resent.size(), static_cast<size_t>(kStored));
}

}  // namespace
