#include "net/transport/DurItem.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/settings/ServiceEndpoint.h"
#include "tests/net/NetFixture.h"
#include "tests/support/fakes/FakeCertPeer.h"
#include "tests/support/fixtures/AllocationMeter.h"

using namespace core;
using namespace net;

using namespace nettest;
using tvxtest::Reply;
using tvxtest::WireTable;

namespace {

const std::vector<std::vector<std::string>> kCheckRow = {{"P", "a", "b"}};
const std::vector<WireTable> kResultTables = {WireTable{{"01", "가나다"}, {"02", ""}}};

using std::chrono::milliseconds;

// Time-outs handed to a Send: the connect and the answer.
ServiceTimeouts Within(int connectMs, int answerMs) {
  return ServiceTimeouts{milliseconds(connectMs), milliseconds(answerMs)};
}

// The endpoint of the published settings, as a caller takes it where its job starts, with other
// time-outs when given.
ServiceEndpoint SettingsEndpoint(const std::optional<ServiceTimeouts>& timeouts = {}) {
  ServiceEndpoint endpoint = CurrentServiceEndpoint();
  if (timeouts)
    endpoint.timeouts = *timeouts;
  return endpoint;
}

class SendTest : public NetTest {
 protected:
  // Sends to the settings' endpoint, with `timeouts` when given.
  int SendPlain(const std::string& msgCode = "N0100", const std::optional<ServiceTimeouts>& timeouts = {}) {
    auto request = MakeRequest(msgCode, kCheckRow, false);
    const int code = request->Send(SettingsEndpoint(timeouts));
    m_lastReply = Tables(request->m_reply);
    m_lastStatus = request->m_nReplyStatus;
    return code;
  }
  int SendPlain(const ServiceTimeouts& timeouts) { return SendPlain("N0100", timeouts); }
  std::vector<WireTable> m_lastReply;
  int m_lastStatus = 0;
};

}  // namespace

TEST_F(SendTest, ReplyStatusDecidesTheCode) {
  const struct {
    Reply reply;
    int code;
  } cases[] = {
      {Reply::Status('0', kResultTables), 0},
      {Reply::Status('2', kResultTables), 0},
      {Reply::Status('3'), 16004},
      {Reply::Status('9'), 16005},
      {Reply::Status('\xFF'), 16005},
      {Reply::Failure("31000", "x"), 16003},
      {Reply::Status('1', {WireTable{{"31000", "x"}}, WireTable{}}), 12011},  // two tables
      {Reply::Status('1', {WireTable{{"31000"}}}), 12011},                    // one field
      {Reply::Status('1', {WireTable{}}), 12011},                             // no row
      {Reply::Status('1'), 12011},                                            // no table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.reply.status) + " " + std::to_string(c.code));
    m_service.Script().On("N0100", c.reply);
    EXPECT_EQ(SendPlain(), c.code);
    EXPECT_EQ(m_lastStatus, static_cast<int>(static_cast<signed char>(c.reply.status)));
    if (c.code == 0) {
      EXPECT_EQ(m_lastReply, kResultTables);
    }
  }
  const auto received = m_service.Script().Received();
  ASSERT_EQ(received.size(), std::size(cases));
  EXPECT_EQ(received[0].msgCode, "N0100");
  EXPECT_EQ(received[0].signedFlag, 'F');
  EXPECT_EQ(received[0].envelopedFlag, 'F');
  EXPECT_EQ(received[0].tables, std::vector<WireTable>{WireTable(kCheckRow.begin(), kCheckRow.end())});
}

TEST_F(SendTest, ServerFailureGivesTheServersCodeAndTextThroughTheLastError) {
  const struct {
    std::string code;
    int returned;
    int drops;
    size_t syncs;
  } cases[] = {
      {"31000", 31000, 0, 0},
      {"32001", 32001, 1, 0},
      {"32004", 32004, 1, 1},
      {"abc", 16003, 0, 0},  // no number: still a failure
      // Beyond the int range: no code, never a truncated one (4294967297 would wrap to 1).
      {"4294967297", 16003, 0, 0},
      {"-2147483649", 16003, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    m_cert.drops = 0;
    m_shell.reasons.clear();
    m_service.Script().On("N0100", Reply::Failure(c.code, plat::Utf8ToCp949("인증서 오류")));
    EXPECT_EQ(SendPlain(), 16003);
    EXPECT_EQ(m_shell.reasons.size(), c.syncs);
    if (c.syncs) {
      EXPECT_EQ(m_shell.reasons[0], "복호화");
    }
    EXPECT_EQ(SetLastErrorMsg(16003), c.returned);
    EXPECT_EQ(g_lastErrorMsg, "인증서 오류");
    EXPECT_EQ(m_cert.drops, c.drops);
  }
}

TEST_F(SendTest, FramesAreReassembledHoweverTheBytesArrive) {
  const std::string body = tvxtest::EncodeBody(kResultTables);
  const struct {
    const char* name;
    Reply::Split split;
    size_t at;
    std::string rawBody;
    std::string trailing;
    std::optional<uint32_t> declared;
    int code;
    std::vector<WireTable> tables;
  } cases[] = {
      {"one write", Reply::Split::Whole, 0, body, "", {}, 0, kResultTables},
      {"byte by byte", Reply::Split::ByteByByte, 0, body, "", {}, 0, kResultTables},
      {"split inside the header", Reply::Split::AtByte, 13, body, "", {}, 0, kResultTables},
      {"split inside the body", Reply::Split::AtByte, 31, body, "", {}, 0, kResultTables},
      {"empty body", Reply::Split::Whole, 0, "", "", {}, 0, {}},
      {"trailing bytes", Reply::Split::Whole, 0, body, "D1.10\x01garbage", {}, 0, kResultTables},
      {"length over the limit", Reply::Split::Whole, 0, body, "", 0x7FFFFFF0u, 16005, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Reply::Status('0');
    reply.rawBody = c.rawBody;
    reply.split = c.split;
    reply.splitAt = c.at;
    reply.trailing = c.trailing;
    reply.declaredLength = c.declared;
    m_service.Script().On("N0100", reply);
    EXPECT_EQ(SendPlain(), c.code);
    EXPECT_EQ(m_lastReply, c.tables);
  }
}

TEST_F(SendTest, TheBodyCapIsTheSetting) {
  CDurCfg cfg = *g_cfgDur.Get();
  cfg.m_nMaxBodyLength = 1u << 20;
  g_cfgDur.Publish(cfg);
  const std::string field(cfg.m_nMaxBodyLength - 8, 'x');  // 0x01, counts, field, 0x10, 0x01
  const std::string atCap = tvxtest::EncodeBody({WireTable{{field}}});
  ASSERT_EQ(atCap.size(), cfg.m_nMaxBodyLength);
  const struct {
    const char* name;
    std::optional<uint32_t> declared;
    int code;
  } cases[] = {{"at the cap", {}, 0}, {"one byte over", cfg.m_nMaxBodyLength + 1, 16005}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Reply::Status('0');
    reply.rawBody = atCap;
    reply.declaredLength = c.declared;
    m_service.Script().On("N0100", reply);
    EXPECT_EQ(SendPlain(), c.code);
    EXPECT_EQ(m_lastReply.size(), c.code == 0 ? 1u : 0u);
  }
}

// A Send takes what it needs of the settings from the endpoint it is handed where its job starts (host
// and port, the reply body cap, the debug switch), never from the published settings, which here point
// at a closed port, allow bodies of 256 MiB and have the debug log on.
TEST_F(SendTest, TheHandedEndpointDecidesWhereAndHowItSendsNotThePublishedSettings) {
  int closedPort = 0;
  {
    tvxtest::FakeService gone;
    closedPort = gone.Port();
  }
  const uint32_t cap = 1u << 20;
  const std::string atCap = tvxtest::EncodeBody({WireTable{{std::string(cap - 8, 'x')}}});
  ASSERT_EQ(atCap.size(), cap);
  const struct {
    const char* name;
    std::optional<uint32_t> declared;  // the reply's announced body length
    bool debug;
    int code;
    int dumps;  // "***** RECV" and the check's timing trace, each
  } cases[] = {
      {"the handed host and port, a reply at the handed cap", {}, false, 0, 0},
      {"one byte over the handed cap", cap + 1, false, 16005, 0},
      {"the handed debug switch dumps the reply and logs the timing", {}, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure("127.0.0.1", closedPort);
    g_cfgDur.Update([](CDurCfg& cfg) {
      cfg.m_nMaxBodyLength = 256u << 20;
      cfg.m_bDebug = true;
      return true;
    });
    {
      std::lock_guard lock(m_log->mutex);
      m_log->entries.clear();
    }
    Reply reply = Reply::Status('0');
    reply.rawBody = atCap;
    reply.declaredLength = c.declared;
    m_service.Script().On("N0100", reply);
    ServiceEndpoint handed;
    handed.host = "127.0.0.1";
    handed.port = m_service.Port();
    handed.maxBodyLength = cap;
    handed.timeouts = Within(5000, 5000);
    handed.debug = c.debug;
    auto request = MakeRequest("N0100", kCheckRow, false);
    EXPECT_EQ(request->Send(handed), c.code);
    EXPECT_EQ(CountLog("***** RECV"), c.dumps);
    std::lock_guard lock(m_log->mutex);
    EXPECT_EQ(std::count_if(
                  m_log->entries.begin(), m_log->entries.end(),
                  [](const core::SLogEntry& e) { return e.message.find("점검완료") != std::string::npos; }),
              c.dumps);
  }
}

TEST_F(SendTest, UnsentModeEndsOnceOnAnyReplyButServiceUnavailable) {
  const struct {
    char status;
    bool before;
    bool after;
    int lines;
  } cases[] = {
      {'0', true, false, 1}, {'1', true, false, 1}, {'2', true, false, 1},
      {'X', true, false, 1}, {'3', true, true, 0},  {'0', false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.status) + (c.before ? " on" : " off"));
    {
      std::lock_guard lock(m_log->mutex);
      m_log->entries.clear();
    }
    g_bUnsentMode = c.before;
    m_service.Script().On("N0100", Reply::Status(c.status, kResultTables));
    SendPlain();
    EXPECT_EQ(g_bUnsentMode.load(), c.after);
    EXPECT_EQ(CountLog("미전송 모드 해제"), c.lines);
  }
}

TEST_F(SendTest, NoAnswerEndsWithTheTimeOut) {
  m_service.Script().On("N0100", Reply::Silent());
  EXPECT_EQ(SendPlain(Within(5000, 50)), 16006);
  // The requester gives up after 50 ms; the peer may record the request a little later on a busy core.
  EXPECT_TRUE(m_service.Script().WaitForCount(1, 5000));
  EXPECT_EQ(m_service.Script().Count(), 1u);
}

// The time-outs of the endpoint handed to a Send bound its waits whatever the settings hold; the
// endpoint of the settings carries theirs. Each wait the settings would decide otherwise is far longer or
// far shorter than the one expected, so a Send that took the wrong one fails the code or the bound on
// the time it took.
TEST_F(SendTest, TheTimeOutsHandedToASendBoundItsWaitsAndTheSettingsEndpointCarriesTheirs) {
  Reply late = Reply::Status('0', kResultTables);
  late.delayMs = 300;
  const struct {
    const char* name;
    bool neverConnects;  // the endpoint never completes a connection
    Reply reply;
    uint32_t settingsConnectMs;
    uint32_t settingsAnswerMs;
    std::optional<ServiceTimeouts> handed;
    int code;
  } cases[] = {
      {"a short answer time-out cuts a silent server", false, Reply::Silent(), 5000, 30000, Within(5000, 50),
       16006},
      {"a long answer time-out waits for a reply the settings would cut", false, late, 5000, 50,
       Within(5000, 5000), 0},
      {"a short connect time-out cuts an endpoint that never connects", true, late, 30000, 5000,
       Within(50, 5000), 12001},
      {"the settings' short answer time-out cuts a silent server", false, Reply::Silent(), 5000, 50,
       std::nullopt, 16006},
      {"the settings' long answer time-out waits for the late reply", false, late, 5000, 5000, std::nullopt,
       0},
      {"the settings' short connect time-out cuts an endpoint that never connects", true, late, 50, 5000,
       std::nullopt, 12001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tvxtest::BlackHole hole;
    Configure("127.0.0.1", c.neverConnects ? hole.Port() : m_service.Port());
    g_cfgDur.Update([&](CDurCfg& cfg) {
      cfg.m_nTimeOutConnect = c.settingsConnectMs;
      cfg.m_nTimeOut = c.settingsAnswerMs;
      return true;
    });
    m_service.Script().On("N0100", c.reply);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendPlain("N0100", c.handed), c.code);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

TEST_F(SendTest, AReplyAroundTheTimeOutNeverReachesAFreedRequest) {
  // Replies land just before, at and after the requester gives up; the request is freed at once.
  // The last reply comes so late that even a slow machine has given up on it.
  const int timeoutMs = 20;
  std::vector<int> delays;
  for (int delay = timeoutMs - 6; delay <= timeoutMs + 6; ++delay)
    delays.push_back(delay);
  delays.push_back(timeoutMs + 2000);
  int answered = 0, timedOut = 0;
  for (int delay : delays) {
    Reply reply = Reply::Status('0', kResultTables);
    reply.delayMs = delay;
    m_service.Script().On("N0100", reply);
    const int code = SendPlain(Within(5000, timeoutMs));
    EXPECT_TRUE(code == 0 || code == 16006) << code;
    (code == 0 ? answered : timedOut)++;
  }
  EXPECT_GT(timedOut, 0);
}

TEST_F(SendTest, ConnectFailuresGive12001) {
  int closedPort = 0;
  {
    tvxtest::FakeService gone;
    closedPort = gone.Port();
  }
  Configure("127.0.0.1", closedPort);
  EXPECT_EQ(SendPlain(), 12001);
  EXPECT_EQ(CountLog("[ERR]- Socket Connect"), 1);
  EXPECT_EQ(CountLog(plat::FormatC("DUR SERVER_IP:127.0.0.1, DUR SERVER_PORT:%d", closedPort)), 1);

  tvxtest::BlackHole hole;
  Configure("127.0.0.1", hole.Port());
  EXPECT_EQ(SendPlain(Within(50, 5000)), 12001);
}

// Every Send has a connection of its own, also when the thread it runs on was made ready while the
// previous exchange was under way; and the endpoint taken from the settings of the moment is where it
// goes.
TEST_F(SendTest, EverySendConnectsAfreshToTheEndpointOfTheMoment) {
  m_service.Script().On("N0100", Reply::Status('0'));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SendPlain(), 0);
  EXPECT_EQ(m_service.Connections(), 3);
  EXPECT_EQ(m_service.Script().Count(), 3u);

  tvxtest::FakeService other;
  other.Script().On("N0100", Reply::Status('0'));
  Configure("127.0.0.1", other.Port());
  EXPECT_EQ(SendPlain(), 0);
  EXPECT_EQ(other.Script().Count(), 1u);
  EXPECT_EQ(m_service.Connections(), 3);
}

TEST_F(SendTest, MissingEndpointGives11001) {
  struct Line {
    std::string message;
    bool hasSource;
    std::string source;
    int level;
    int code;
    bool operator==(const Line&) const = default;
  };
  Configure("", 7000);
  EXPECT_EQ(SendPlain(), 11001);
  std::vector<Line> lines;
  {
    std::lock_guard lock(m_log->mutex);
    for (const auto& e : m_log->entries)
      lines.push_back({e.message, e.hasSource, e.source, e.level, e.code});
  }
  EXPECT_EQ(lines, (std::vector<Line>{{"[ERR]- SERVER_IP/PORT Error", false, "", LOG_ERROR, 11001},
                                      {"DUR SERVER_IP", true, "", LOG_INFO, 0},
                                      {"DUR SERVER_PORT", true, "7000", LOG_INFO, 0},
                                      {"DUR SERVER_IP:, DUR SERVER_PORT:7000", false, "", LOG_INFO, 0}}));
  EXPECT_EQ(m_service.Connections(), 0);
}

TEST_F(SendTest, BrokerEndpointCarriesPlainBodies) {
  tvxtest::FakeScript check, sync;
  tvxtest::FakeService broker(check, sync);
  Configure("127.0.0.1", broker.Port(), true);
  check.On("N0100", Reply::Status('2', kResultTables));
  EXPECT_EQ(SendPlain(), 0);
  ASSERT_EQ(check.Count(), 1u);
  EXPECT_EQ(sync.Count(), 0u);
  EXPECT_EQ(check.Received()[0].signedFlag, 'F');
  EXPECT_EQ(m_lastReply, kResultTables);
}

TEST_F(SendTest, ProtectedRequestsAreSealedAndTakeOnlySealedSuccess) {
  auto sealed = [](Reply r) {
    r.transform = &tvxtest::FakeCertPeer::Seal;
    r.signedFlag = r.envelopedFlag = 'T';
    return r;
  };
  Reply plainEmpty = Reply::Status('0');
  plainEmpty.rawBody = "";
  Reply sealedEmpty = sealed(Reply::Status('3'));
  sealedEmpty.rawBody = "";
  sealedEmpty.transform = nullptr;  // nothing to open: the status byte alone decides
  Reply unopenable = sealed(Reply::Status('0', kResultTables));
  unopenable.transform = [](const tvxtest::ReceivedMessage&, std::string body) {
    return "XX" + body;
  };
  const struct {
    const char* name;
    Reply reply;
    int code;
    std::vector<WireTable> tables;
  } cases[] = {
      {"sealed success", sealed(Reply::Status('2', kResultTables)), 0, kResultTables},
      {"plain success with a body", Reply::Status('0', kResultTables), 12010, {}},
      {"plain success without a body", plainEmpty, 0, {}},
      {"plain failure", Reply::Failure("31000", "x"), 16003, {WireTable{{"31000", "x"}}}},
      {"sealed reply that does not open", unopenable, 12010, {}},
      {"sealed reply without a body", sealedEmpty, 16004, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_service.Script().On("N0100", c.reply);
    auto request = MakeRequest("N0100", kCheckRow, true);
    EXPECT_EQ(request->Send(SettingsEndpoint()), c.code);
    EXPECT_EQ(Tables(request->m_reply), c.tables);
  }
  const auto received = m_service.Script().Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].signedFlag, 'T');
  EXPECT_EQ(received[0].envelopedFlag, 'T');
  EXPECT_EQ(received[0].body,
            "SEALED:" + tvxtest::EncodeBody({WireTable(kCheckRow.begin(), kCheckRow.end())}));
  EXPECT_TRUE(m_cert.lastVerify);
}

TEST_F(SendTest, ProtectedRequestsStopBeforeSendingWhenLoginOrSigningFails) {
  auto request = MakeRequest("N0100", kCheckRow, true);
  m_cert.seals = false;
  EXPECT_EQ(request->Send(SettingsEndpoint()), 12009);
  EXPECT_EQ(CountLog("[ERR]- SignAndEnvelopeData Error"), 1);
  m_cert.loginAnswer = 12002;
  EXPECT_EQ(request->Send(SettingsEndpoint()), 12002);
  SetCertAccess(nullptr);
  EXPECT_EQ(request->Send(SettingsEndpoint()), 12004);
  EXPECT_EQ(m_service.Script().Count(), 0u) << "nothing was sent";
}

TEST_F(SendTest, HeaderCarriesTheInstitutionCodeTheRequestRefreshes) {
  std::vector<std::string> row(28, "x");
  row[0] = "P";
  row[27] = "22222222";
  auto request = MakeRequest("N0100", {row}, false);
  m_service.Script().On("N0100", Reply::Status('0'));
  EXPECT_EQ(request->Send(SettingsEndpoint()), 0);
  EXPECT_EQ(g_strAdminCodeA.Get(), "22222222");
  ASSERT_EQ(m_service.Script().Count(), 1u);
  EXPECT_EQ(m_service.Script().Received()[0].adminCode, "22222222");

  row[27] = "";  // no code in the request: the last one stays
  auto second = MakeRequest("N0100", {row}, false);
  EXPECT_EQ(second->Send(SettingsEndpoint()), 0);
  EXPECT_EQ(g_strAdminCodeA.Get(), "22222222");
  ASSERT_EQ(m_service.Script().Count(), 2u);
  EXPECT_EQ(m_service.Script().Received()[1].adminCode, "22222222");
}

TEST_F(SendTest, WritingToAPeerThatHungUpEndsByTheTimeOutWithoutASignal) {
  m_service.SetMaxBodyLength(0);  // the fake hangs up after the header
  auto request = MakeRequest("N0100", {{std::string(4 << 20, 'x')}}, false);
  EXPECT_EQ(request->Send(SettingsEndpoint(Within(5000, 200))), 16006);
}

// A success reply whose body holds bytes that are not whole tables is broken (16005), not an answer
// without tables; an empty success body keeps its meaning.
TEST_F(SendTest, ASuccessBodyThatIsNotWholeTablesIsAProtocolError) {
  const struct {
    const char* name;
    std::string body;
    int code;
  } cases[] = {
      {"empty", "", 0},
      {"text", "hello", 16005},
      {"cut by a NUL", "\x01" + std::string("00101") + std::string("a\0b", 3) + "\x10\x01", 16005},
      {"incomplete tail", "\x01\x01" + std::string("abc"), 16005},
      {"whole", tvxtest::EncodeBody(kResultTables), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Reply::Status('2');
    reply.rawBody = c.body;
    m_service.Script().On("N0100", reply);
    EXPECT_EQ(SendPlain(), c.code);
  }
}

// A request table the counts cannot express fails before anything is sent.
TEST_F(SendTest, ARequestTableBeyondTheCountsIsNotSent) {
  auto request = MakeRequest("N0100", std::vector<std::vector<std::string>>(1000, {"x"}), false);
  EXPECT_EQ(request->Send(SettingsEndpoint()), 10001);
  EXPECT_EQ(m_service.Script().Count(), 0u);
}

// The hostile reply of a thousand tables that each promise 999 x 99 fields: the exchange ends
// normally and the reply costs a few MB, not hundreds.
TEST_F(SendTest, AReplyOfTablesThatPromiseMillionsOfFieldsStaysSmall) {
  if (!tvxtest::AllocationMeter::kCounting)
    GTEST_SKIP() << "allocations are not counted under this sanitizer";
  std::string body = "\x01";
  for (int i = 0; i < 1000; ++i)
    body += "99999\x01";
  Reply reply = Reply::Status('0');
  reply.rawBody = body;
  m_service.Script().On("N0100", reply);
  auto request = MakeRequest("N0100", kCheckRow, false);
  const long long before = tvxtest::AllocationMeter::Held();
  tvxtest::AllocationMeter::ResetPeak();
  EXPECT_EQ(request->Send(SettingsEndpoint()), 0);
  EXPECT_LT(tvxtest::AllocationMeter::PeakSince(before), 8LL << 20);
  EXPECT_EQ(request->m_reply.GetItemCount(), 1000);
}
