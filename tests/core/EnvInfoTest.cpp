/*
 * Checks that C환경정보, filled by FillFromSettings from the global g_cfgDur after Initialize, gives
 * numbered fields that match INI files written into a temporary home folder. It also checks that
 * MakeItemMsg packs all sixty fields into one table row. Each test writes its files first and only
 * then calls Fill, so the expected values are those of the files.
 */
#include "core/records/EnvInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

class EnvInfoTest : public ::testing::Test {
 protected:
  // The text is stored as CP949, so a non-ASCII value such as field 37 comes back in CP949, not in
  // the UTF-8 of the source.
  void WriteIni(const std::string& name, const std::string& utf8) {
    m_home.write(name, plat::Utf8ToCp949(utf8));
  }

  // Initialize is only an EXPECT, so a failure is reported and filling still goes on with whatever
  // Get returns.
  C환경정보 Fill() {
    EXPECT_TRUE(g_cfgDur.Initialize());
    C환경정보 info;
    info.FillFromSettings(*g_cfgDur.Get());
    return info;
  }

  // [SendDur] and [Alimi] both have RetryCycle and ExitMsg, with different values in each, so the
  // expected fields show which section each one is read from.
  void WriteTypicalFiles() {
    WriteIni("tarvenix.ini",
             "[Server]\nHost1=sync.example\nPort1=9203\nHost2=check.example\nPort2=9201\nTimeOut=15000\n"
             "TimeOut_Connect=7000\n[Option]\nCert_Time=60\nStandard_Result_Window=0\nStart_Cert=1\n"
             "SyncDB_Clock=5\n[Log]\nLog=1\n[Broker]\nBroker=1\nBRO_Host1=broker.example\nBRO_Port1=9300\n"
             "[Menu]\nDeveloper=1\n");
    WriteIni("Sched.ini",
             "[SyncDB]\nUser=0\nAdminCode=12345678\n[SendDur]\nLogin=1\nUser=0\nExitMsg=1\nRetryCycle=0\n"
             "[Alimi]\nRetryCycle=90\nExitMsg=0\nLastMsgNo=00000000042\nAlimiWinTimeout=7\nUserType=관리자\n"
             "CheckMsg=1\nUseAlimi=0\n");
    WriteIni(
        "Version.ini",
        "[DURMASTERDB]\nVersion=20261201\nFileName=m.db\n[TARVENIX]\nVersion=030512\n[HELP]\nVersion=h1\n"
        "[CERT]\nVersion=c2\n[ORBALITH]\nVersion=o3\n");
  }

  tvxtest::TempHome m_home;
};

TEST_F(EnvInfoTest, FieldsFollowTheSettingsAndTheFiles) {
  WriteTypicalFiles();
  const C환경정보 info = Fill();

  // Field numbers start at 1. Field 9 is Cert_Time times 60000, so 60 gives 3,600,000. Fields 1
  // and 28 both carry AdminCode, and field 33 takes the [Alimi] RetryCycle of 90.
  struct Case {
    int field;
    std::string value;
  } cases[] = {
      {1, "12345678"},
      {2, "C"},
      {3, "sync.example"},
      {4, "9203"},
      {5, "check.example"},
      {6, "9201"},
      {7, "15000"},
      {8, "7000"},
      {9, "3600000"},
      {10, "0"},
      {11, "1"},
      {12, "0"},
      {13, "5"},
      {14, "0"},
      {15, "1"},
      {16, "0"},
      {17, "1"},
      {18, "broker.example"},
      {19, "9300"},
      {21, "0"},
      {22, "1"},
      {23, m_home.path()},
      {25, "0"},
      {28, "12345678"},
      {29, "1"},
      {30, "0"},
      {31, "1"},
      {32, "1"},  // RetryCycle 0 is clamped to 1: the flag is on
      {33, "90"},
      {34, "0"},
      {35, "00000000042"},
      {36, "7"},
      {37, plat::Utf8ToCp949("관리자")},
      {38, "1"},
      {39, "0"},
      {52, "030512"},
      {54, "20261201"},
      {55, "h1"},
      {56, "c2"},
      {57, ""},  // no [MEDIDB] section
      {58, "o3"},
      {59, "0"},  // no companion program in the folder
  };
  for (const auto& c : cases)
    EXPECT_EQ(info.Field(c.field), c.value) << "field " << c.field;
  // Field 20 does not come from the files: it must equal the settings' UTF-16 m_strComVersion
  // converted to UTF-8, and it must not be empty.
  EXPECT_EQ(info.Field(20), plat::Utf16ToUtf8(g_cfgDur->m_strComVersion));
  EXPECT_FALSE(info.Field(20).empty());
  // Together with the table above and field 20, this covers every field from 1 to 60; these stay
  // empty with the typical files.
  for (int field : {24, 26, 27, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 60})
    EXPECT_EQ(info.Field(field), "") << "field " << field;
}

// Cert_Time 40000 gives 40000 × 60000 = 2,400,000,000, above the 2,147,483,647 a 32-bit int holds.
// An 80-character UserType keeps 63 bytes, and a file named orbalith in the home folder turns
// field 59 on.
TEST_F(EnvInfoTest, CompanionProgramPresenceAndLongValues) {
  WriteIni("tarvenix.ini", "[Option]\nCert_Time=40000\n");
  WriteIni("Sched.ini", "[Alimi]\nUserType=" + std::string(80, 'u') + "\n");
  m_home.write("orbalith", "#!/bin/sh\n");
  const C환경정보 info = Fill();
  EXPECT_EQ(info.Field(9), "2400000000");  // beyond a 32-bit int
  EXPECT_EQ(info.Field(37), std::string(63, 'u'));
  EXPECT_EQ(info.Field(59), "1");
  EXPECT_EQ(info.Field(1), "");
  EXPECT_EQ(info.Field(52), "");  // no Version.ini at all: the file value, not the in-memory default
}

// The header 00160 is a row count of 001 and a column count of 60. Each field ends with 0x10 and
// the table ends with 0x01; parsed back, column i holds Field(i + 1).
TEST_F(EnvInfoTest, PackedTableIsOneRowOfSixtyFields) {
  WriteTypicalFiles();
  const C환경정보 info = Fill();
  std::unique_ptr<CItemMsg> item = info.MakeItemMsg();
  ASSERT_NE(item, nullptr);
  const std::string& text = item->Build();
  EXPECT_EQ(text.substr(0, 5), "00160");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\x10'), 60);
  EXPECT_EQ(text.back(), '\x01');

  CItemMsg parsed;
  parsed.Parse(text);
  ASSERT_EQ(parsed.GetRowCount(), 1);
  ASSERT_EQ(parsed.GetColumnCount(), 60);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(parsed.GetRow(0).GetAt(i), info.Field(i + 1)) << i;
}

}  // namespace
