// The bus server's own limits at the sizes that broke it: tens of megabytes in one call or queued
// while the program's thread is busy, a result over the bus's array limit, and a client making
// objects by the thousand. They move hundreds of megabytes, so they run only with the label `slow`;
// BusAbuseTest covers the same paths with lowered limits in the default run.
#include <gtest/gtest.h>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusLimits.h"
#include "tests/automation/support/AbuseFixture.h"

namespace tvxtest {
namespace {

using namespace automation;
using BusStressTest = AbuseFixture;

// 63 MiB arrive in one call, to a member that does not exist and as an argument, while the
// program's thread is busy: both are refused where they are read, and the connection goes on.
TEST_F(BusStressTest, SixtyThreeMegabyteCallsAreRefusedWhileTheProgramThreadIsBusy) {
  auto client = Script(QStringLiteral(R"PY(
o = obj(factory().CreateObject("Tvx.Sample"))
say("ready")
sys.stdin.readline()
big = "x" * (63 << 20)
attempt("unknown member", lambda: o.Nothing(big, timeout=120))
attempt("argument", lambda: invoke(o, 10, text(big), timeout=120))
)PY"));
  ASSERT_EQ(client->Line().value_or(QString()), QStringLiteral("ready"));
  client->Send(QStringLiteral("go"));
  EXPECT_EQ(client->LineWhileBusy(120000).value_or(QString()),
            QStringLiteral("unknown member org.freedesktop.DBus.Error.UnknownMethod"));
  EXPECT_EQ(client->LineWhileBusy(120000).value_or(QString()),
            QStringLiteral("argument hr=0x80070057 scode=0x00000000 arg=0"));
  Output(*client);
  ExpectFreshClientServed();
}

// Forty calls of 2 MiB each pile up while the program's thread is busy: the server holds what its
// limit allows, answers the rest "retry later", and serves on once the thread is back.
TEST_F(BusStressTest, FortyTwoMegabyteCallsQueuedWhileTheProgramThreadIsBusy) {
  auto client = Script(QStringLiteral(R"PY(
conn = async_bus()
o = obj(factory(conn).CreateObject("Tvx.Sample"), conn)
say("ready")
sys.stdin.readline()
payload = "\u00e9" * (1 << 20)   # 2 MiB on the bus
def send(i, on_reply, on_error):
    invoke(o, 2, text(payload), flags=4, reply_handler=on_reply, error_handler=on_error, timeout=120)
    if i == 39:
        conn.flush()
        say("sent")
collect(40, send)
)PY"));
  ASSERT_EQ(client->Line().value_or(QString()), QStringLiteral("ready"));
  client->Send(QStringLiteral("go"));
  EXPECT_EQ(client->LineWhileBusy(120000).value_or(QString()), QStringLiteral("sent"));
  // The program's thread stays busy until the server holds all it may: the first answer can only be a
  // refusal, however fast or slow the calls come in.
  QStringList answers = {client->LineWhileBusy(120000).value_or(QString())};
  EXPECT_EQ(answers.front(), kRetryLaterCode);
  answers += Output(*client, 120000);
  EXPECT_EQ(answers.size(), 40);
  EXPECT_GE(answers.count(QStringLiteral("ok")), 1);
  EXPECT_GE(answers.count(kRetryLaterCode), 1);
  EXPECT_EQ(answers.count(QStringLiteral("ok")) + answers.count(kRetryLaterCode), answers.size());
  ExpectFreshClientServed();
}

// A result of 4.2 million elements is over the bus's 64 MiB array limit: sent, it would have the
// bus drop the server. It is answered with an error instead.
TEST_F(BusStressTest, AResultOverTheBusArrayLimitIsNeverSent) {
  auto client = Script(QStringLiteral(R"PY(
o = obj(factory().CreateObject("Tvx.Sample"))
attempt("matrix", lambda: invoke(o, 8, i4(4200), i4(1000), timeout=120))
)PY"));
  EXPECT_EQ(Output(*client, 120000),
            QStringList{QStringLiteral("matrix hr=0x8007000E scode=0x00000000 arg=-1")});
  ExpectFreshClientServed();
}

// The client library refuses a call the bus would drop it for (arguments over 64 MiB), instead of
// losing its connection and every object; the session goes on.
TEST_F(BusStressTest, TheClientLibraryRefusesACallTheBusWouldDropItFor) {
  RunClient([&] {
    auto session = quvadur::ClientSession::Connect(m_serviceName);
    ObjectRef object;
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
    // Three bytes each in UTF-8: over 64 MiB on the bus.
    const std::u16string text(23u << 20, u'\uD55C');
    ErrorInfo error;
    EXPECT_EQ(quvadur::CallMember(*object, u"Echo", {Variant(text)}, nullptr, &error), kInvalidArg);
    Variant sum;
    EXPECT_EQ(quvadur::CallMember(*object, u"Add", {int32_t{40}, int32_t{2}}, &sum), kOk);
    EXPECT_EQ(sum, Variant(int32_t{42}));
  });
  ExpectFreshClientServed();
}

// The default object quota: a client holds at most 10000 objects at a time.
TEST_F(BusStressTest, AClientHoldsAtMostTenThousandObjects) {
  ASSERT_EQ(automation::bus::BusLimits().objectsPerClient, 10000u);
  auto client = Script(QStringLiteral(R"PY(
f = factory()
paths = [f.CreateObject("Tvx.Sample") for i in range(10000)]
attempt("one more", lambda: f.CreateObject("Tvx.Sample"))
obj(paths[0]).Release()
attempt("after a release", lambda: f.CreateObject("Tvx.Sample"))
)PY"));
  EXPECT_EQ(Output(*client, 300000),
            (QStringList{QStringLiteral("one more hr=0x8007000E scode=0x00000000 arg=-1"),
                         QStringLiteral("after a release ok")}));
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 0; }));
  ExpectFreshClientServed();
}

}  // namespace
}  // namespace tvxtest
