// Protected requests end to end: the real certificate object signs and envelopes, the fake service
// opens and verifies with the service's half of the same profile and answers sealed replies.
#include <thread>

#include "net/transport/DurThread.h"
#include "tests/net/ProtectedFixture.h"

using namespace core;
using namespace net;

using namespace nettest;
using tvxtest::Reply;
using tvxtest::TestPki;
using tvxtest::WireTable;

namespace {

// The one-row body every request here sends; the first test looks for its second field in the
// sealed body, so a request that travelled unencrypted would show.
const std::vector<std::vector<std::string>> kCheckRow = {{"P", "처방", "b"}};
// The tables the scripted replies carry; the second row's empty field must come back empty after
// sealing, opening and decoding.
const std::vector<WireTable> kResultTables = {WireTable{{"01", "가나다"}, {"02", ""}}};

class ProtectedTest : public ProtectedNetTest {
 protected:
  // Sends an N0100 request with the check row and true as the third argument, as every test here
  // does, and returns its result code. When `reply` is given it receives the decoded tables of the
  // request's reply even on failure, so a refused case can assert an empty result.
  int Send(std::vector<WireTable>* reply = nullptr) {
    auto request = MakeRequest("N0100", kCheckRow, true);
    const int code = request->Send(core::CurrentServiceEndpoint());
    if (reply)
      *reply = Tables(request->m_reply);
    return code;
  }
};

}  // namespace

TEST_F(ProtectedTest, RequestsArriveSignedAndEnvelopedAndTheServiceOpensThem) {
  // Sealed with its defaults: signed by the service's own identity with SHA256 and enveloped, with
  // status '2' rather than '0'.
  m_service.Script().On("N0100", Sealed(Reply::Status('2', kResultTables)));
  std::vector<WireTable> reply;
  EXPECT_EQ(Send(&reply), 0);
  EXPECT_EQ(reply, kResultTables);
  // ASSERT rather than EXPECT: the indexing below needs exactly one recorded message.
  ASSERT_EQ(m_service.Script().Count(), 1u);
  const auto msg = m_service.Script().Received()[0];
  // The fake service records the flags from the request's header: 'T','T' says the request was
  // both signed and enveloped.
  EXPECT_EQ(msg.signedFlag, 'T');
  EXPECT_EQ(msg.envelopedFlag, 'T');
  EXPECT_TRUE(msg.opened);
  // The signer must be the test user certificate that the selection stub chose and unlocked in the
  // fixture's setup.
  EXPECT_NE(msg.signerSubject.find("CN=홍길동"), std::string::npos);
  EXPECT_EQ(msg.tables, std::vector<WireTable>{WireTable(kCheckRow.begin(), kCheckRow.end())});
  EXPECT_EQ(msg.sealedBody.find("처방"), std::string::npos) << "the body travels encrypted";
  // A successful protected exchange leaves the certificate manager signed in.
  EXPECT_TRUE(m_manager.IsSigned());
}

TEST_F(ProtectedTest, RepliesOpenOnlyWhenSealedForTheExchangeAndSignedByTheService) {
  // Built from a properly sealed reply; its transform is wrapped below, so the damage comes after
  // sealing and signing.
  Reply tampered = Sealed(Reply::Status('0', kResultTables));
  tampered.transform = [inner = tampered.transform](const tvxtest::ReceivedMessage& m, std::string body) {
    std::string sealed = inner(m, std::move(body));
    // Flips one bit of the middle byte of the sealed body, so the reply no longer opens or
    // verifies and the exchange ends with 12010.
    sealed[sealed.size() / 2] ^= 0x20;
    return sealed;
  };
  // A plain status '0' reply with an empty raw body: with no body to protect it is taken (code 0,
  // no tables), while the plain success with a body further down is refused.
  Reply plainEmpty = Reply::Status('0');
  plainEmpty.rawBody = "";
  const struct {
    const char* name;
    bool serviceCa;  // ServiceCA.der in the program folder
    Reply reply;
    int code;
    std::vector<WireTable> tables;
  } cases[] = {
      {"'T','T' signed by the service", true, Sealed(Reply::Status('0', kResultTables)), 0, kResultTables},
      {"'T','T' without ServiceCA.der", false, Sealed(Reply::Status('2', kResultTables)), 0, kResultTables},
      {"'F','T' encrypted, not signed", true, Sealed(Reply::Status('0', kResultTables), false), 0,
       kResultTables},
      {"tampered", true, tampered, 12010, {}},
      {"foreign signer",
       true,
       Sealed(Reply::Status('0', kResultTables), true, &m_pki.foreignService),
       12010,
       {}},
      {"foreign signer without ServiceCA.der",
       false,
       Sealed(Reply::Status('0', kResultTables), true, &m_pki.foreignService),
       12010,
       {}},
      {"signed by the user", true, Sealed(Reply::Status('0', kResultTables), true, &m_pki.user), 12010, {}},
      {"another certificate of the service CA",
       true,
       Sealed(Reply::Status('0', kResultTables), true, &m_pki.otherService),
       12010,
       {}},
      {"the service's name on a renewed key", true,
       Sealed(Reply::Status('0', kResultTables), true, &m_pki.renewedService), 0, kResultTables},
      {"the renewed key without ServiceCA.der",
       false,
       Sealed(Reply::Status('0', kResultTables), true, &m_pki.renewedService),
       12010,
       {}},
      {"signed with SHA-1",
       true,
       Sealed(Reply::Status('0', kResultTables), true, nullptr, "SHA1"),
       12010,
       {}},
      {"SHA-1 without ServiceCA.der",
       false,
       Sealed(Reply::Status('0', kResultTables), true, nullptr, "SHA1"),
       12010,
       {}},
      {"signed with SHA-512", true, Sealed(Reply::Status('0', kResultTables), true, nullptr, "SHA512"), 0,
       kResultTables},
      {"plain success with a body", true, Reply::Status('0', kResultTables), 12010, {}},
      {"plain success without a body", true, plainEmpty, 0, {}},
  };
  // The cases share the fixture, so each one sets up or removes ServiceCA.der and clears the log
  // before sending.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // InstallService writes ServiceCA.der again for cases that need it; otherwise the file is
    // removed, and a failed remove when it is already gone is ignored.
    if (c.serviceCa)
      m_pki.InstallService(m_home.path(), true);
    else
      std::remove(m_home.file("ServiceCA.der").c_str());
    m_service.Script().On("N0100", c.reply);
    {
      // Cleared under the log's mutex, so the check below sees only this case's lines.
      std::lock_guard lock(m_log->mutex);
      m_log->entries.clear();
    }
    std::vector<WireTable> reply;
    EXPECT_EQ(Send(&reply), c.code);
    EXPECT_EQ(reply, c.tables);
    // Every refusal says why, beyond the bare result code.
    std::lock_guard lock(m_log->mutex);
    // Compared with c.code != 0: a refusal needs at least one error line with a code other than
    // 12010, and an accepted reply must leave none.
    EXPECT_EQ(std::any_of(m_log->entries.begin(), m_log->entries.end(),
                          [](const SLogEntry& e) { return e.level == LOG_ERROR && e.code != 12010; }),
              c.code != 0);
  }
}

// A missing anchor is said once, not at every request that needs it.
TEST_F(ProtectedTest, WithoutTheServiceCertificateNothingIsSent) {
  // ViViru.der, which the fixture installed, is removed; both sends then fail with 12009 before
  // anything reaches the service.
  std::remove(m_home.file("ViViru.der").c_str());
  m_service.Script().On("N0100", Sealed(Reply::Status('0', kResultTables)));
  EXPECT_EQ(Send(), 12009);
  EXPECT_EQ(Send(), 12009);
  EXPECT_EQ(m_service.Script().Count(), 0u);
  std::lock_guard lock(m_log->mutex);
  // The match needs error level, kAnchorMissing and the file name in the text; two failed sends
  // must still give a count of exactly 1.
  EXPECT_EQ(std::count_if(m_log->entries.begin(), m_log->entries.end(),
                          [](const SLogEntry& e) {
                            return e.level == LOG_ERROR && e.code == CryptoStatus::kAnchorMissing &&
                                   e.message.find("ViViru.der") != std::string::npos;
                          }),
            1);
}

// Decisions on replies that are taken without a signature (docs/wire-protection.md).
TEST_F(ProtectedTest, PlainFailureRepliesAreTakenAndMayDropTheLogin) {
  // For each unsigned reply: the send's code, what SetLastErrorMsg returns for it, whether the
  // login survives, and how many sync reasons the shell records.
  const struct {
    const char* name;
    Reply reply;
    int code;
    int lastError;
    bool signedAfter;
    size_t syncs;
  } cases[] = {
      {"a plain server failure", Reply::Failure("31000", "x"), 16003, 31000, true, 0},
      {"login refused", Reply::Failure("32001", "x"), 16003, 32001, false, 0},
      {"login outdated starts a sync", Reply::Failure("32004", "x"), 16003, 32004, false, 1},
      {"service unavailable", Reply::Status('3', kResultTables), 16004, 16004, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so `syncs` counts only this case's reasons.
    m_shell.reasons.clear();
    // The login is made again first, because an earlier case may have dropped it.
    ASSERT_EQ(m_manager.RunCertIf(), 0);
    m_service.Script().On("N0100", c.reply);
    EXPECT_EQ(Send(), c.code);
    // For 16003 the server's own code from the failure reply comes back (31000, 32001, 32004); for
    // the unavailable service it is 16004 itself.
    EXPECT_EQ(SetLastErrorMsg(c.code), c.lastError);
    EXPECT_EQ(m_manager.IsSigned(), c.signedAfter);
    EXPECT_EQ(m_shell.reasons.size(), c.syncs);
  }
}

TEST_F(ProtectedTest, AReplysOtherVersionOrCodeIsLoggedButTaken) {
  const struct {
    const char* name;
    std::string version, msgCode;
    int errorLines;
  } cases[] = {
      {"same", "D1.1", "", 0},
      {"other code", "D1.1", "N0200", 1},
      {"other version", "D9.9", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(m_log->mutex);
      m_log->entries.clear();
    }
    // A properly sealed reply whose header version and message code are overridden; an empty
    // msgCode leaves the request's own code, which is why N0100 is expected then.
    Reply r = Sealed(Reply::Status('0', kResultTables));
    r.version = c.version;
    r.msgCode = c.msgCode;
    m_service.Script().On("N0100", r);
    auto request = MakeRequest("N0100", kCheckRow, true);
    EXPECT_EQ(request->Send(core::CurrentServiceEndpoint()), 0);
    EXPECT_EQ(Tables(request->m_reply), kResultTables);
    EXPECT_EQ(request->m_strReplyVersion, c.version);
    EXPECT_EQ(request->m_strReplyMsgCode, c.msgCode.empty() ? "N0100" : c.msgCode);
    std::lock_guard lock(m_log->mutex);
    // One "[ERR]- reply header" line per mismatching case, none for "same", while the send still
    // returns 0 and the tables are taken.
    EXPECT_EQ(std::count_if(m_log->entries.begin(), m_log->entries.end(),
                            [](const SLogEntry& e) {
                              return e.level == LOG_ERROR && e.message.rfind("[ERR]- reply header", 0) == 0;
                            }),
              c.errorLines);
  }
}

// Two check threads protect and open at the same time; each exchange keeps its own key and reply.
TEST_F(ProtectedTest, ConcurrentExchangesKeepTheirOwnKeysAndReplies) {
  // Signed in once on the test's thread before the workers start.
  ASSERT_EQ(m_manager.RunCertIf(), 0);
  Reply echo = Sealed(Reply::Status('0'));
  // Ignores the body it is given and seals a one-table reply holding the request's first field, or
  // "?" when the request carried no tables.
  echo.transform = [inner = echo.transform](const tvxtest::ReceivedMessage& m, std::string) {
    // Answers each request with its own first field, so a crossed reply shows.
    return inner(m, tvxtest::EncodeBody({WireTable{{m.tables.empty() ? "?" : m.tables[0][0][0]}}}));
  };
  m_service.Script().On("N0100", echo);
  // 2 threads of 8 rounds: 16 exchanges, the count the service must see at the end.
  constexpr int kThreads = 2;
  constexpr int kRounds = 8;
  // One counter per thread, so the two workers never write the same element.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> requesters;
  for (int t = 0; t < kThreads; ++t) {
    requesters.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Unique per thread and round, for example "T1R3", so a reply delivered to the wrong
        // exchange fails the comparison.
        const std::string mark = "T" + std::to_string(t) + "R" + std::to_string(round);
        // Each round has its own worker thread; if Prepare, Resume or Connect (5000 timeout)
        // fails, the round counts as a failure and nothing is sent.
        plat::Worker<CDurThread> thread;
        auto request = MakeRequest("N0100", {{mark}}, true);
        if (thread.Prepare(core::CurrentServiceEndpoint(), true) != 0 || !thread.Resume() ||
            thread.Connect("", 5000) != 0) {
          ++failures[t];
          continue;
        }
        // The request's address travels in the message; `request` lives until the end of the
        // round, past the wait and Stop.
        thread.PostThreadMessage(plat::WM_DUR_SENDREQUEST, reinterpret_cast<plat::WParam>(request.get()), 0);
        // A round fails on a wait that is not signaled within 10000, a nonzero result, or a reply
        // other than exactly its own mark.
        if (thread.CompletionEvent().Wait(10000) != plat::WaitResult::Signaled || thread.GetResult() != 0 ||
            Tables(request->m_reply) != std::vector<WireTable>{WireTable{{mark}}})
          ++failures[t];
        thread.Stop();
      }
    });
  }
  // Joined before the counters are read.
  for (auto& r : requesters)
    r.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(m_service.Script().Count(), static_cast<size_t>(kThreads * kRounds));
}
