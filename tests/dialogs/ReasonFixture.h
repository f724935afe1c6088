#pragma once
// A temporary program folder for the reason library tests: settings loaded from it, an empty list of
// meaningless texts in the reference database (so only the character rules judge), a recording
// message sink, and helpers that fill and read DUR_AC and DUR_AC2.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/reasons/ReasonTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "platform/time/Clock.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"

namespace tvxtest {

class ReasonFixture : public ::testing::Test, public WithWidgetApp {
 protected:
  ReasonFixture() {
    EXPECT_TRUE(core::g_cfgDur.Initialize());
    m_path = core::g_cfgDur->m_strLocalDbPathUtf8;
    core::CppSQLite3DB ref;
    ref.open(core::g_cfgDur->m_strRefDbPathUtf8);
    ref.execDML("CREATE TABLE TBDUD230(EXM_KND_CD VARCHAR2(2), CND_CD VARCHAR2(1), OFFR_MSG VARCHAR2(200))");
    core::CreateRecentReasonTable(m_path);
  }

  // Registers the texts in order (indexes 1, 2, 3 … in an empty table).
  void Register(const std::vector<std::u16string>& texts) {
    core::CreateRegisteredReasonTable(m_path);  // unless it exists
    for (const std::u16string& text : texts) {
      int index = 0;
      ASSERT_EQ(core::AppendRegisteredReason(text, index, m_path), 0);
    }
  }

  // DUR_AC2 in ROW_IDX order: (text, index).
  std::vector<std::pair<std::u16string, int>> Registered() {
    core::CppSQLite3DB db;
    db.open(m_path);
    core::CppSQLite3Table t = db.getTable("select RS_TXT, ROW_IDX from DUR_AC2 order by ROW_IDX, rowid");
    std::vector<std::pair<std::u16string, int>> rows;
    for (int r = 0; r < t.numRows(); ++r) {
      t.setRow(r);
      rows.emplace_back(plat::Utf8ToUtf16(t.getStringField(0)), std::stoi(t.getStringField(1)));
    }
    return rows;
  }

  std::vector<std::u16string> RegisteredTexts() {
    std::vector<std::u16string> texts;
    for (const auto& row : Registered())
      texts.push_back(row.first);
    return texts;
  }

  // Stores recent reasons one second apart, the last one newest.
  void StoreRecent(const std::vector<std::u16string>& texts) {
    for (const std::u16string& text : texts) {
      m_clock.Advance(1000);
      ASSERT_EQ(core::InsertRecentReason(text, m_path, m_clock), 0);
    }
  }

  // RS_TXT -> CRE_YMD_HMS of one DUR_AC row ("" when it is not stored).
  std::string RecentTime(const std::u16string& text) {
    core::CppSQLite3DB db;
    db.open(m_path);
    core::CppSQLite3Table t =
        db.getTable("select CRE_YMD_HMS from DUR_AC where RS_TXT = ?", {plat::Utf16ToUtf8(text)});
    if (t.numRows() == 0)
      return {};
    t.setRow(0);
    return t.getStringField(0);
  }

  int Count(const std::string& table) {
    core::CppSQLite3DB db;
    db.open(m_path);
    return db.execScalar("select count(*) from " + table);
  }

  TempHome m_home;
  std::string m_path;
  plat::FakeClock m_clock{plat::LocalTime{2020, 1, 2, 3, 4, 5, 0, 4}};
  RecordingMessageSink m_sink;
  ScopedMessageSink m_scopedSink{m_sink};
};

}  // namespace tvxtest
