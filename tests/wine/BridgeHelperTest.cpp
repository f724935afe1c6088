// The bridge's helper, started as the library starts it (its end of a socket as standard input), in front
// of the real program on a private bus: it greets, forwards names and calls with the values a script
// passes (small numbers as I2, variables by reference, objects as its own numbers) and answers as the
// program answers a native client, writes back only what a member changed, and ends when its peer
// hangs up, also in the middle of a call, so that the program releases what the peer held.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "automation/client/NamedCalls.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/programs/SampleCheck.h"
#include "tests/wine/support/ProgramForBridge.h"
#include "tests/wine/support/WireValues.h"
#include "wine/wire/BridgeWire.h"

extern char** environ;

namespace bridge {
namespace {

using automation::HRESULT;
using automation::Variant;

constexpr int kBoundMs = 30000;

// The helper with the test as its library.
class Helper {
 public:
  explicit Helper(const QString& busAddress) {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    m_fd = pair[0];
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0)
        env.emplace_back(*e);
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress.toStdString());
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    char* argv[] = {const_cast<char*>(TVX_WINE_HELPER), nullptr};
    EXPECT_EQ(posix_spawn(&m_pid, TVX_WINE_HELPER, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
  }
  ~Helper() {
    HangUp();
    if (m_pid > 0 && WaitForExit(kBoundMs) == kStillRunning) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

  // The body of the next frame the helper sends, waited for at most kBoundMs.
  std::vector<uint8_t> Next() {
    std::vector<uint8_t> body;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    const bool got = ReadFrameBody(
        [&](uint8_t* data, size_t size) {
          while (size > 0) {
            pollfd p{m_fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
              return false;
            const ssize_t n = read(m_fd, data, size);
            if (n <= 0)
              return false;
            data += n;
            size -= static_cast<size_t>(n);
          }
          return true;
        },
        body);
    EXPECT_TRUE(got) << "no frame from the helper";
    return body;
  }
  void Send(const std::vector<uint8_t>& frame) {
    EXPECT_EQ(send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  }
  template <class Reply>
  Reply Ask(const Request& request) {
    Send(Frame(request));
    const std::vector<uint8_t> body = Next();
    Reply reply;
    EXPECT_TRUE(Parse(body.data(), body.size(), reply)) << "not a reply of its kind";
    return reply;
  }

  uint32_t Create(const char16_t* progId) {
    const CreateReply reply = Ask<CreateReply>(CreateRequest{progId});
    EXPECT_EQ(reply.hr, 0);
    return reply.object;
  }
  InvokeReply Call(uint32_t object, const std::u16string& member, uint16_t flags, std::vector<Value> args) {
    const NamesReply names = Ask<NamesReply>(NamesRequest{object, {member}});
    EXPECT_EQ(names.hr, 0) << "unknown name";
    return Ask<InvokeReply>(
        InvokeRequest{object, names.ids.empty() ? -1 : names.ids[0], flags, std::move(args)});
  }

  void HangUp() {
    if (m_fd >= 0)
      close(m_fd);
    m_fd = -1;
  }
  static constexpr int kStillRunning = -1000;
  // The exit status, or kStillRunning after the bound.
  int WaitForExit(int boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline)
        return kStillRunning;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  int m_fd = -1;
  pid_t m_pid = -1;
};

Value Of(Type type, int64_t integer = 0, double real = 0) {
  return tvxtest::WireValue(type, integer, real);
}
Value Text(std::u16string text) {
  return tvxtest::WireText(std::move(text));
}
Value ByRef(Value v) {
  v.byRef = true;
  return v;
}

class BridgeHelperTest : public ::testing::Test {
 protected:
  void Start() { ASSERT_TRUE(m_at.program.Start()) << m_at.program.Failure(); }

  tvxtest::ProgramForBridge m_at;
};

TEST_F(BridgeHelperTest, ASampleCheckInAScriptsTypesAnswersAsToANativeClient) {
  Start();
  tvxtest::SampleCheckAnswer native;
  ASSERT_TRUE(tvxtest::CheckSampleThroughBus(m_at.program, kBoundMs, {}, native));
  ASSERT_EQ(native.code, 0);

  Helper helper(m_at.program.BusAddress());
  Hello hello{0, 0};
  const std::vector<uint8_t> first = helper.Next();
  ASSERT_TRUE(Parse(first.data(), first.size(), hello));
  EXPECT_EQ(hello.magic, kMagic);

  const uint32_t client = helper.Create(u"{F2131F91-E2AD-4109-A447-374F5156D080}");
  const uint32_t prescription = helper.Create(u"QuvaDur.Prescription");
  const uint32_t results = helper.Create(u"QuvaDur.ResultSet");
  // Header texts as literals and as variables (by reference); the numbers as a script has them: I2 and R8.
  bool asVariable = false;
  for (const auto& [name, text] : tvxtest::kSampleHeader) {
    const Value value = asVariable ? ByRef(Text(text)) : Text(text);
    asVariable = !asVariable;
    EXPECT_EQ(helper.Call(prescription, name, automation::kPropertyPut, {value}).hr, 0);
  }
  for (const auto& [medicine, ingredient] :
       {std::pair{u"641900010", u"111001ATB"}, std::pair{u"642100020", u"222001ATB"}}) {
    const InvokeReply added = helper.Call(
        prescription, u"AddMedicine", automation::kMethod,
        {Of(Type::I2, 3), ByRef(Text(medicine)), Text(u"약"), Text(ingredient), Text(u"성분"),
         Of(Type::R8, 0, 1), Of(Type::R8, 0, 3), ByRef(Of(Type::I2, 3)), Text(u"A"), Text(u"1"), Text(u"")});
    EXPECT_EQ(added.hr, 0);
    EXPECT_TRUE(added.written.empty()) << "a value the member did not change was written back";
  }
  // The objects as a script passes them: variables holding them.
  const InvokeReply check =
      helper.Call(client, u"Check", automation::kMethod,
                  {ByRef(Of(Type::Dispatch, prescription)), ByRef(Of(Type::Dispatch, results))});
  ASSERT_EQ(check.hr, 0);
  EXPECT_EQ(check.result, Of(Type::I4, native.code));
  EXPECT_TRUE(check.written.empty()) << "the objects passed came back as others";
  const InvokeReply total =
      helper.Call(results, u"Totalcnt", automation::kPropertyGet | automation::kMethod, {});
  EXPECT_EQ(total.result, Of(Type::I4, native.count));
  EXPECT_EQ(helper.Call(results, u"NextResult", automation::kMethod, {}).result, Of(Type::Bool, 1));
  EXPECT_EQ(helper.Call(results, u"Message", automation::kPropertyGet, {}).result, Text(native.message));
}

// A member that changes a variable passed by reference: the helper writes back what the native client
// library leaves in its variable.
TEST_F(BridgeHelperTest, AVariableAMemberChangesIsWrittenBackAsForANativeClient) {
  // With the older result window the client suggests the reason texts used before that begin alike.
  m_at.program.SetIni("tarvenix.ini", "Option", "OldVio", "1");
  Start();
  auto session = m_at.program.Connect();
  automation::ObjectRef nativeClient;
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", nativeClient), 0);
  ASSERT_EQ(quvadur::CallMember(*nativeClient, u"SendReasonContent", {Variant(u"가나다 사유")}), 0);
  Variant variable(int32_t{5});
  Variant nativeCode;
  ASSERT_EQ(quvadur::CallMember(*nativeClient, u"GetReasonContent", {Variant(u"가"), Variant::Ref(&variable)},
                                &nativeCode),
            0);
  ASSERT_FALSE(variable == Variant(int32_t{5})) << "the member left the variable as it was";

  Helper helper(m_at.program.BusAddress());
  helper.Next();
  const uint32_t client = helper.Create(u"QuvaDur.Client");
  const InvokeReply reply =
      helper.Call(client, u"GetReasonContent", automation::kMethod, {Text(u"가"), ByRef(Of(Type::I4, 5))});
  ASSERT_EQ(reply.hr, 0);
  EXPECT_EQ(reply.result, Of(Type::I4, nativeCode.I4()));
  ASSERT_EQ(reply.written.size(), 1u);
  EXPECT_EQ(reply.written[0].first, 1u);
  const Value& written = reply.written[0].second;
  ASSERT_EQ(written.type, Type::Array);
  ASSERT_EQ(variable.type(), automation::VarType::Array);
  ASSERT_EQ(written.elements.size(), variable.Array().elements().size());
  for (size_t i = 0; i < written.elements.size(); ++i)
    EXPECT_EQ(written.elements[i], Text(variable.Array().elements()[i].BStr()));
}

// What a failed name or call tells, as the program tells a native client.
TEST_F(BridgeHelperTest, FailuresCarryTheProgramsCodesAndTexts) {
  Start();
  auto session = m_at.program.Connect();
  automation::ObjectRef nativeClient;
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", nativeClient), 0);
  automation::ErrorInfo readOnly, mismatch;
  const HRESULT readOnlyHr = quvadur::PutProperty(*nativeClient, u"LastErrorMsg", Variant(u"x"), &readOnly);
  const HRESULT mismatchHr =
      quvadur::CallMember(*nativeClient, u"ShowHelp", {Variant(u"not a number")}, nullptr, &mismatch);
  ASSERT_EQ(readOnlyHr, automation::kException);

  Helper helper(m_at.program.BusAddress());
  helper.Next();
  const uint32_t client = helper.Create(u"QuvaDur.Client");
  const NamesReply unknown = helper.Ask<NamesReply>(NamesRequest{client, {u"NoSuchMember"}});
  EXPECT_EQ(unknown.hr, automation::kUnknownName);
  EXPECT_EQ(unknown.ids, (std::vector<int32_t>{-1}));

  struct Case {
    const char* what;
    std::u16string member;
    uint16_t flags;
    Value arg;
    HRESULT hr;
    automation::ErrorInfo* native;
  } const cases[] = {
      {"a put on a read-only property", u"LastErrorMsg", automation::kPropertyPut, Text(u"x"), readOnlyHr,
       &readOnly},
      {"an argument of no use", u"ShowHelp", automation::kMethod, Text(u"not a number"), mismatchHr,
       &mismatch},
  };
  for (const Case& c : cases) {
    const InvokeReply reply = helper.Call(client, c.member, c.flags, {c.arg});
    EXPECT_EQ(reply.hr, c.hr) << c.what;
    EXPECT_EQ(reply.failure.scode, c.native->scode) << c.what;
    EXPECT_EQ(reply.failure.description, c.native->description) << c.what;
    EXPECT_EQ(reply.failure.source, c.native->source) << c.what;
    EXPECT_EQ(reply.failure.argIndex, c.native->argIndex) << c.what;
  }

  // An object the library has released is gone, as a released object is for a native client.
  helper.Send(Frame(Request(ReleaseRequest{client})));
  EXPECT_EQ(helper.Ask<InvokeReply>(InvokeRequest{client, 13, automation::kPropertyGet, {}}).hr,
            automation::kDisconnected);
}

// The peer hangs up while the helper holds objects: the helper ends, and the program releases them.
TEST_F(BridgeHelperTest, AHangUpEndsTheHelperAndTheProgramReleasesItsObjects) {
  Start();
  const int before = m_at.Released();
  Helper helper(m_at.program.BusAddress());
  helper.Next();
  helper.Create(u"QuvaDur.Client");
  helper.Create(u"QuvaDur.Prescription");
  helper.Create(u"QuvaDur.ResultSet");
  helper.HangUp();
  EXPECT_EQ(helper.WaitForExit(kBoundMs), 0);
  EXPECT_TRUE(m_at.WaitForReleased(before + 3, kBoundMs)) << m_at.Released() - before << " released";
}

// The peer hangs up while a call of its is still running in the program (the service takes its time to
// answer a check): the helper does not wait for that answer.
TEST_F(BridgeHelperTest, AHangUpDuringACallEndsTheHelperAtOnce) {
  // The program gives the service's answer up after 5 s (its default, 10 s, would only make the test
  // end later).
  m_at.program.SetIni("tarvenix.ini", "Server", "TimeOut", "5000");
  Start();
  tvxtest::Reply late = tvxtest::EchoedFindings();
  late.delayMs = 60000;
  m_at.service.Script().On("N0100", late);
  Helper helper(m_at.program.BusAddress());
  helper.Next();
  const uint32_t client = helper.Create(u"QuvaDur.Client");
  const uint32_t prescription = helper.Create(u"QuvaDur.Prescription");
  const uint32_t results = helper.Create(u"QuvaDur.ResultSet");
  for (const auto& [name, text] : tvxtest::kSampleHeader)
    helper.Call(prescription, name, automation::kPropertyPut, {Text(text)});
  helper.Call(prescription, u"AddMedicine", automation::kMethod,
              {Of(Type::I2, 3), Text(u"641900010"), Text(u"약"), Text(u"111001ATB"), Text(u"성분"),
               Of(Type::R8, 0, 1), Of(Type::R8, 0, 3), Of(Type::I2, 3), Text(u"A"), Text(u"1"), Text(u"")});
  const NamesReply check = helper.Ask<NamesReply>(NamesRequest{client, {u"Check"}});
  helper.Send(Frame(Request(InvokeRequest{client,
                                          check.ids.at(0),
                                          automation::kMethod,
                                          {Of(Type::Dispatch, prescription), Of(Type::Dispatch, results)}})));
  ASSERT_TRUE(m_at.service.Script().WaitForCount(1, kBoundMs)) << "the check did not reach the service";
  helper.HangUp();
  EXPECT_EQ(helper.WaitForExit(kBoundMs), 0);
  EXPECT_EQ(m_at.program.LogText().find("***** Check() end"), std::string::npos)
      << "the helper waited for the check's answer";
}

// Bytes that are no request of the bridge's end the helper; so does a start without its socket.
TEST_F(BridgeHelperTest, WhatIsNotTheLibraryIsNotServed) {
  Start();
  Helper helper(m_at.program.BusAddress());
  helper.Next();
  helper.Send({3, 0, 0, 0, 0x7F, 0, 0});
  EXPECT_EQ(helper.WaitForExit(kBoundMs), 1);

  const std::string command = std::string(TVX_WINE_HELPER) + " </dev/null 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

}  // namespace
}  // namespace bridge
