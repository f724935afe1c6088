#include "net/DurItemDump.h"

#include "net/DurItem.h"
#include "tests/net/NetFixture.h"

using namespace core;
using namespace net;

using namespace nettest;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

const std::string kNumber = "8001011234567";
const std::string kName = plat::Utf8ToCp949("홍길동");

// A check header row: kind, resident number, patient name, then the rest of the 41 fields.
std::vector<std::string> HeaderRow() {
  std::vector<std::string> row(41, "1");
  row[0] = "P";
  row[1] = kNumber;
  row[2] = kName;
  return row;
}

std::vector<DumpMask> Masks(const DumpTable& t) {
  return t.masks;
}

}  // namespace

TEST(MaskedDumpTables, RequestIdentityColumnsByMessageCode) {
  const auto N = DumpMask::None, R = DumpMask::ResidentNumber, M = DumpMask::Name;
  const struct {
    std::string msgCode;
    std::vector<std::string> row;
    std::vector<DumpMask> masks;
  } cases[] = {
      {"N0100", {"P", "x", "y", "z"}, {N, R, M, N}},
      {"N0200", {"M", "", "", ""}, {N, R, M, N}},
      {"N0300", {"P", "x", "y"}, {N, R, M}},
      {"N0400", {"P", "x", "y"}, {N, R, M}},
      {"N0130", {"M", "x", "y"}, {N, R, N}},
      {"N0500", {"P", "x", "y"}, {N, R, N}},
      {"N1700", {"a", "b", "c"}, {N, N, N}},
      {"N1700", {"a", "800101-1234567", "c"}, {N, R, N}},  // found by its form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msgCode);
    auto request = MakeRequest(c.msgCode, {c.row}, false);
    const auto tables = MaskedDumpTables(*request, request->m_request);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(Masks(tables[0]), c.masks);
    EXPECT_EQ(tables[0].rows, std::vector<std::vector<std::string>>{c.row});
  }
}

TEST(MaskedDumpTables, ReplyColumnsThatCarryTheIdentityAreMasked) {
  const auto N = DumpMask::None, R = DumpMask::ResidentNumber, M = DumpMask::Name;
  auto request = MakeRequest("N0100", {HeaderRow()}, false);
  auto table = std::make_unique<CItemMsg>();
  for (const std::vector<std::string>& fields : std::vector<std::vector<std::string>>{
           {"01", "9001012345678", "a", "b", "c"},
           {"02", "x", kName, "800101-1234567", kNumber.substr(0, 12)},
       }) {
    CStringArrayA row;
    for (const auto& f : fields)
      row.Add(f);
    table->AddRow(row);
  }
  request->m_reply.AddItem(std::move(table));
  const auto tables = MaskedDumpTables(*request, request->m_reply);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(Masks(tables[0]), (std::vector<DumpMask>{N, R, M, R, N}));
}

class DebugDumpTest : public NetTest {};

TEST_F(DebugDumpTest, TheReplyDumpOfSendShowsNoPatientIdentity) {
  CDurCfg cfg = *g_cfgDur.Get();
  cfg.m_bDebug = true;
  g_cfgDur.Publish(cfg);
  service.Script().On("N0100", Reply::Status('0', {WireTable{{"01", kNumber, kName, "ok"}}}));
  auto request = MakeRequest("N0100", {HeaderRow()}, false);
  ASSERT_EQ(request->Send(), 0);

  std::vector<std::string> dump;
  {
    std::lock_guard lock(log->mutex);
    for (const auto& e : log->entries)
      if (e.message.rfind("Data[", 0) == 0)
        dump.push_back(e.message);
  }
  EXPECT_EQ(CountLog("***** RECV"), 1);
  EXPECT_EQ(dump, (std::vector<std::string>{"Data[0-0] = <01>", "Data[0-1] = <8001011******>",
                                            "Data[0-2] = <***>", "Data[0-3] = <ok>"}));
}
