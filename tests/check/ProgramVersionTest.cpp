// The running program reports the version its own file carries: the value the self-update compares a new
// program with and the diagnosis program shows.
#include <gtest/gtest.h>

#include "check/objects/Client.h"
#include "platform/files/VersionNote.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/programs/RunningTarvenix.h"

namespace {

using automation::Variant;
using tvxtest::Reply;
using tvxtest::WireTable;

// Checks the program file's version note against the build's version, then has the running program
// call CheckSWVersion against a fake service scripted to answer N1600 with status '0' and one row;
// with that reply the call's answer must be the integer 0.
TEST(ProgramVersion, CheckSWVersionReportsTheVersionOfTheProgramFile) {
  const auto note = plat::ReadVersionNote(tvxtest::RunningTarvenix::ProgramPath());
  ASSERT_TRUE(note) << "the program file carries no version";
  EXPECT_EQ(note->DottedText(), TVX_PROGRAM_FILE_VERSION);

  tvxtest::TempHome home;
  tvxtest::FakeService service;
  service.Script().On("N1600", Reply::Status('0', {WireTable{{"12345678-0001"}}}));
  tvxtest::RunningTarvenix program(home);
  program.UseBroker(service.Port());
  ASSERT_TRUE(program.Start()) << program.Failure();

  Variant code;
  ASSERT_TRUE(program.CallClientMember(u"CheckSWVersion", {u"12345678", u"v2.1"}, &code))
      << program.LogText();
  EXPECT_EQ(code.type(), automation::VarType::I4);
  EXPECT_EQ(code.I4(), 0) << program.LogText();

  // Exactly one message reaches the service, and its first row carries, in order, the caller's
  // code, the date form CClient::VersionDate makes of the file's version, and the version text
  // passed to the call.
  const auto received = service.Script().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].msgCode, "N1600");
  ASSERT_FALSE(received[0].tables.empty());
  ASSERT_FALSE(received[0].tables[0].empty());
  const std::vector<std::string>& row = received[0].tables[0][0];
  ASSERT_GE(row.size(), 3u);
  EXPECT_EQ(row[0], "12345678");
  EXPECT_EQ(row[1], check::CClient::VersionDate(note->DottedText()));
  EXPECT_EQ(row[2], "v2.1");
  EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
