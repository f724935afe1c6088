/*
 * Tests how patient identity is hidden when DUR request and reply items are dumped.
 * MaskedDumpTables turns each item table of a request or reply into a DumpTable holding the rows
 * and a DumpMask per column. The mask depends on the message code, on the request's type field,
 * and on whether a value matches or looks like the request's identity. DebugDumpTest turns on
 * m_bDebug and checks the "Data[" log lines that DumpRequest and Send write. Requests come from
 * MakeRequest, and reply tables are added as CItemMsg rows.
 */
#include "net/transport/DurItemDump.h"

#include "net/transport/DurItem.h"
#include "tests/net/NetFixture.h"

using namespace core;
using namespace net;

using namespace nettest;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

// The expected dumps show a resident number like this one masked as its first seven characters
// followed by six stars.
const std::string kNumber = "8001011234567";
// The patient name is stored in CP949, the form the rows carry. The expected dumps show it masked
// as "***".
const std::string kName = plat::Utf8ToCp949("홍길동");

// A check header row: kind, resident number, patient name, then the rest of the 41 fields.
std::vector<std::string> HeaderRow() {
  // Fills all 41 fields with "1" so the row has full header width, then sets only the three
  // identity fields.
  std::vector<std::string> row(41, "1");
  row[0] = "P";
  row[1] = kNumber;
  row[2] = kName;
  return row;
}

// Copies the masks out so EXPECT_EQ can compare whole vectors with their printed values.
std::vector<DumpMask> Masks(const DumpTable& t) {
  return t.masks;
}

}  // namespace

// Masks follow column position for each code, so even the empty fields of N0200 get R and M. N1700
// masks only a value shaped like a dashed resident number. The rows themselves must come back
// unchanged.
TEST(MaskedDumpTables, RequestIdentityColumnsByMessageCode) {
  const auto N = DumpMask::None, R = DumpMask::ResidentNumber, M = DumpMask::Name, S = DumpMask::Secret,
             L = DumpMask::Length;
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
      {"N1400", {"x", "11111111", "123456", "2", "54321", "B"}, {R, N, N, N, S, N}},
      {"R0100", {"x", "11111111", "123456", "1", "8001011234567", "0", "0", "C"}, {R, N, N, N, S, L, N, N}},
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

// A mask covers a whole column once any row needs it. Column 1 gets R from a 13-digit value and
// column 3 from the dashed form. Column 2 gets M from kName. Column 4, holding only the first 12
// digits of kNumber, stays unmasked.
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

// The request's field at index 3 is the look-up type. N1400 and R0100 with type "5" hide the
// status row's third column as S and reduce the rest to L. Their lists and N1500 results are all
// L, and N1700 is left unmasked.
TEST(MaskedDumpTables, ConsentStatusRowsOfTheLookUpsHideTheirParameter) {
  const auto N = DumpMask::None, S = DumpMask::Secret, L = DumpMask::Length;
  const WireTable status = {{"Y", "N", "token-1", "https://example.test/c", "C"}};
  const WireTable entries = {{"text", "20260101", "registrant", "7", "Y"}};
  const struct {
    const char* name;
    std::string msgCode;
    std::string type;
    std::vector<WireTable> reply;
    std::vector<std::vector<DumpMask>> masks;
  } cases[] = {
      {"history status", "N1400", "5", {status}, {{L, L, S, L, L}}},
      {"history lists",
       "N1400",
       "2",
       {entries, entries, entries},
       {{L, L, L, L, L}, {L, L, L, L, L}, {L, L, L, L, L}}},
      {"allergy status", "R0100", "5", {status}, {{L, L, S, L, L}}},
      {"allergy entry list", "R0100", "1", {entries}, {{L, L, L, L, L}}},
      {"infectious-disease results", "N1500", "5", {status}, {{L, L, L, L, L}}},
      {"another request", "N1700", "5", {status}, {{N, N, N, N, N}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = MakeRequest(c.msgCode, {{kNumber, "11111111", "1", c.type, "0", "C"}}, false);
    for (const WireTable& t : c.reply) {
      auto table = std::make_unique<CItemMsg>();
      for (const auto& fields : t) {
        CStringArrayA row;
        for (const auto& f : fields)
          row.Add(f);
        table->AddRow(row);
      }
      request->m_reply.AddItem(std::move(table));
    }
    std::vector<std::vector<DumpMask>> masks;
    for (const DumpTable& t : MaskedDumpTables(*request, request->m_reply))
      masks.push_back(t.masks);
    EXPECT_EQ(masks, c.masks);
  }
  // A code the request carries is hidden wherever the reply repeats it.
  auto request = MakeRequest("N1400", {{kNumber, "11111111", "1", "2", "48213", "C"}}, false);
  auto table = std::make_unique<CItemMsg>();
  CStringArrayA row;
  for (const char* f : {"a", "48213", "b"})
    row.Add(f);
  table->AddRow(row);
  request->m_reply.AddItem(std::move(table));
  request->m_reply.AddItem(std::make_unique<CItemMsg>());
  EXPECT_EQ(MaskedDumpTables(*request, request->m_reply)[0].masks, (std::vector<DumpMask>{L, S, L}));
}

class DebugDumpTest : public NetTest {
 protected:
  // The field lines of the dump, in order.
  std::vector<std::string> DumpedFields() {
    std::vector<std::string> dump;
    std::lock_guard lock(m_log->mutex);
    for (const auto& e : m_log->entries)
      if (e.message.rfind("Data[", 0) == 0)
        dump.push_back(e.message);
    return dump;
  }
};

TEST_F(DebugDumpTest, TheRequestDumpHidesThePatientsIdentityByMessageCode) {
  // Copies the current config, sets debug, and publishes it so the dump lines are logged.
  CDurCfg cfg = *g_cfgDur.Get();
  cfg.m_bDebug = true;
  g_cfgDur.Publish(cfg);
  const struct {
    std::string msgCode;
    std::vector<std::string> row;
    std::vector<std::string> dump;
  } cases[] = {
      {"N0100",
       {"P", kNumber, kName, "x"},
       {"Data[0-0] = <P>", "Data[0-1] = <8001011******>", "Data[0-2] = <***>", "Data[0-3] = <x>"}},
      {"N0130", {"M", kNumber, "y"}, {"Data[0-0] = <M>", "Data[0-1] = <8001011******>", "Data[0-2] = <y>"}},
      {"N1400",
       {kNumber, "11111111", "1", "2", "54321"},
       {"Data[0-0] = <8001011******>", "Data[0-1] = <11111111>", "Data[0-2] = <1>", "Data[0-3] = <2>",
        "Data[0-4] = <*****>"}},
      {"R0100",
       {"x", "1", "2", "3", "48213", "typed"},
       {"Data[0-0] = <x>", "Data[0-1] = <1>", "Data[0-2] = <2>", "Data[0-3] = <3>", "Data[0-4] = <*****>",
        "Data[0-5] = <length 5>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msgCode);
    {
      // The log is cleared for each case so DumpedFields sees only that case's lines.
      std::lock_guard lock(m_log->mutex);
      m_log->entries.clear();
    }
    auto request = MakeRequest(c.msgCode, {c.row}, false);
    // A reply table is present, so the expected lines prove that only the request rows are
    // printed.
    request->m_reply.AddItem(std::make_unique<CItemMsg>());  // the reply is not the request
    DumpRequest(*request);
    EXPECT_EQ(DumpedFields(), c.dump);
  }
}

TEST_F(DebugDumpTest, TheReplyDumpOfSendShowsNoPatientIdentity) {
  CDurCfg cfg = *g_cfgDur.Get();
  cfg.m_bDebug = true;
  g_cfgDur.Publish(cfg);
  // The scripted reply, with status '0', repeats the patient's number and name back.
  m_service.Script().On("N0100", Reply::Status('0', {WireTable{{"01", kNumber, kName, "ok"}}}));
  auto request = MakeRequest("N0100", {HeaderRow()}, false);
  ASSERT_EQ(request->Send(core::CurrentServiceEndpoint()), 0);

  // Exactly one receive marker is logged, and the only Data lines are the reply's four fields with
  // its identity masked.
  EXPECT_EQ(CountLog("***** RECV"), 1);
  EXPECT_EQ(DumpedFields(), (std::vector<std::string>{"Data[0-0] = <01>", "Data[0-1] = <8001011******>",
                                                      "Data[0-2] = <***>", "Data[0-3] = <ok>"}));
}
