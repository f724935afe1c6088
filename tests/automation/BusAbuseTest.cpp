// The bus server under careless and hostile clients (python3-dbus, our client library): oversized
// calls and results, calls piling up while the program's thread is busy, a client that never reads
// its replies, overlapping modal calls, object and argument quotas, non-canonical paths and clients
// that leave. The limits are lowered so that each case is small; every case ends with a client that
// arrives afterwards and must be served as usual.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusLimits.h"
#include "automation/dbus/ConnectionLimits.h"
#include "automation/dbus/WireVariant.h"
#include "tests/automation/support/AbuseFixture.h"
#include "tests/automation/support/PrivateBus.h"

namespace tvxtest {
namespace {

using namespace automation;
using automation::bus::BusLimits;
using automation::bus::kMiB;

using BusAbuseTest = AbuseFixture;

// Fault: the server stopped reading its connection for good once enough received data was alive.
// Oversized calls are refused where they are read, even while the program's thread serves nothing:
// a text or a whole call over its limit, a name, a ProgID, and a call of no known member.
TEST_F(BusAbuseTest, OversizedCallsAreRefusedWhileTheProgramThreadIsBusy) {
  BusLimits limits;
  limits.textLength = 65536;
  limits.callBytes = 256 * 1024;
  StartServer(limits);
  auto client = Script(QStringLiteral(R"PY(
o = obj(factory().CreateObject("Tvx.Sample"))
say("ready")
sys.stdin.readline()
big = "x" * 100000
attempt("text", lambda: invoke(o, 10, i4(1), text(big)))
attempt("call", lambda: invoke(o, 9, array([(0, 20000)], [i4(1)] * 20000)))
attempt("names", lambda: o.GetIDsOfNames(["Add", big]))
attempt("progid", lambda: factory().CreateObject(big))
attempt("unknown member", lambda: o.Nothing(big))
)PY"));
  ASSERT_EQ(client->Line().value_or(QString()), QStringLiteral("ready"));
  client->Send(QStringLiteral("go"));
  QStringList refused;
  for (int i = 0; i < 5; ++i)
    refused << client->LineWhileBusy().value_or(QString());
  EXPECT_EQ(refused,
            (QStringList{QStringLiteral("text hr=0x80070057 scode=0x00000000 arg=1"),
                         QStringLiteral("call hr=0x80070057 scode=0x00000000 arg=0"),
                         QStringLiteral("names hr=0x80070057 scode=0x00000000 arg=0"),
                         QStringLiteral("progid hr=0x80070057 scode=0x00000000 arg=0"),
                         QStringLiteral("unknown member org.freedesktop.DBus.Error.UnknownMethod")}));
  Output(*client);
  ExpectFreshClientServed();
}

// Fault: calls piling up while the program's thread was busy held the connection past the bus
// library's receive limit, which then never read again. The receive limit is lowered here so that a
// few calls reach it: the connection must go on once the program's thread serves again, every
// call is answered (taken, or "retry later" past what the server holds), and so are later clients.
TEST_F(BusAbuseTest, CallsPilingUpWhileTheProgramThreadIsBusyDoNotStopTheConnection) {
  BusLimits limits;
  limits.receiveQueueBytes = 1 * kMiB;
  limits.heldBytes = 4 * kMiB;
  StartServer(limits);
  auto client = Script(QStringLiteral(R"PY(
conn = async_bus()
o = obj(factory(conn).CreateObject("Tvx.Sample"), conn)
say("ready")
sys.stdin.readline()
payload = "y" * 200000
def send(i, on_reply, on_error):
    invoke(o, 2, text(payload), flags=4, reply_handler=on_reply, error_handler=on_error, timeout=60)
    if i == 39:
        conn.flush()
        say("sent")
collect(40, send)
)PY"));
  ASSERT_EQ(client->Line().value_or(QString()), QStringLiteral("ready"));
  client->Send(QStringLiteral("go"));
  EXPECT_EQ(client->LineWhileBusy().value_or(QString()), QStringLiteral("sent"));
  const QStringList answers = Output(*client);
  EXPECT_EQ(answers.size(), 40);
  EXPECT_GE(answers.count(QStringLiteral("ok")), 1);
  EXPECT_EQ(answers.count(QStringLiteral("ok")) + answers.count(kRetryLaterCode), answers.size())
      << answers.join(' ').toStdString();
  ExpectFreshClientServed();
}

// Fault: a reply larger than the bus carries got the server dropped from the bus. Results are
// measured before they are sent, the written-back values included.
TEST_F(BusAbuseTest, ResultsOverTheReplyLimitAreRefusedBeforeTheyAreSent) {
  BusLimits limits;
  limits.replyBytes = 256 * 1024;
  StartServer(limits);
  auto client = Script(QStringLiteral(R"PY(
o = obj(factory().CreateObject("Tvx.Sample"))
attempt("long text", lambda: invoke(o, 10, text("z" * 300000)))
attempt("large array", lambda: invoke(o, 8, i4(100), i4(200)))
attempt("short text", lambda: invoke(o, 10, text("z" * 1000)))
attempt("small array", lambda: invoke(o, 8, i4(10), i4(20)))
)PY"));
  const QString refused = QStringLiteral(" hr=0x8007000E scode=0x00000000 arg=-1");
  EXPECT_EQ(Output(*client),
            (QStringList{QStringLiteral("long text") + refused, QStringLiteral("large array") + refused,
                         QStringLiteral("short text ok"), QStringLiteral("small array ok")}));
  ExpectFreshClientServed();
}

// Fault: one client that never read its replies filled the bus's queue for it with the server's
// replies, until the bus stopped reading from the server and nobody was answered. On a bus with a
// small incoming limit, a client sends calls with large replies and never reads: the server stops
// sending to it before the bus stops reading, whether the bus tells how much a client has not read
// (statistics) or not (the server then pings the client). A client that does read its replies
// gets them all, more than the unread limit in total.
struct CarelessCase {
  const char* name;
  bool statistics;
};

class CarelessClientTest : public BusAbuseTest, public ::testing::WithParamInterface<CarelessCase> {};

TEST_P(CarelessClientTest, AClientThatDoesNotReadIsCutOffAndTheOthersAreServed) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Start(
      {{QStringLiteral("max_incoming_bytes"), 4 * kMiB}, {QStringLiteral("max_outgoing_bytes"), 64 * kMiB}},
      GetParam().statistics ? QString()
                            : QStringLiteral("<deny send_destination=\"org.freedesktop.DBus\" "
                                             "send_interface=\"org.freedesktop.DBus.Debug.Stats\"/>")))
      << bus.error().toStdString();
  BusLimits limits;
  limits.unreadBytes = 512 * 1024;
  StartServer(limits, bus.address());

  auto careless = Script(QStringLiteral(R"PY(
path = factory().CreateObject("Tvx.Sample")
# Small calls with large results (8000 elements, about 128 KiB each): sent at once, never read.
for i in range(64):
    bus.send_message(invoke_message(path, 8, 1, args(i4(100), i4(80))))
bus.flush()
say("sent")
sys.stdin.readline()
)PY"));
  ASSERT_EQ(careless->Line().value_or(QString()), QStringLiteral("sent"));
  ExpectFreshClientServed();
  careless->Send(QString());
  Output(*careless);

  // Reading clients: our client library (its connection thread reads and answers pings), and where
  // the bus tells what is unread, also a plain blocking client that never dispatches.
  std::vector<HRESULT> results;
  RunClient([&] {
    auto session = quvadur::ClientSession::ConnectToAddress(bus.address(), m_serviceName);
    ObjectRef object;
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
    for (int i = 0; i < 16; ++i) {
      Variant echoed;
      results.push_back(
          quvadur::CallMember(*object, u"Echo", {Variant(std::u16string(131072, u'r'))}, &echoed));
    }
  });
  EXPECT_EQ(results, std::vector<HRESULT>(16, kOk));
  if (GetParam().statistics) {
    auto reader = Script(QStringLiteral(R"PY(
o = obj(factory().CreateObject("Tvx.Sample"))
for i in range(16):
    invoke(o, 10, text("r" * 131072))
say("read all")
)PY"));
    EXPECT_EQ(Output(*reader), QStringList{QStringLiteral("read all")});
  }
  ExpectFreshClientServed();
}

INSTANTIATE_TEST_SUITE_P(Buses, CarelessClientTest,
                         ::testing::Values(CarelessCase{"WithStatistics", true},
                                           CarelessCase{"WithoutStatistics", false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Fault: a release counted as one of the client's waiting calls: past 64 waiting, releases were
// answered "retry later", which nobody reads, so their objects stayed for the program's life, and a
// call right behind them was answered "retry later" too. A client drops 200 objects while the
// program's thread is busy, sending the releases as the client library does (no answer wanted), and
// calls at once: every release is taken, the call is answered, and only the object it kept is left.
TEST_F(BusAbuseTest, ReleasesAreNeverRefusedAndTakeNoShareOfTheCalls) {
  auto client = Script(QStringLiteral(R"PY(
conn = async_bus()
f = factory(conn)
paths = [f.CreateObject("Tvx.Sample") for i in range(200)]
kept = obj(f.CreateObject("Tvx.Sample"), conn)
say("ready")
sys.stdin.readline()
def send(i, on_reply, on_error):
    for path in paths:
        release = dbus.lowlevel.MethodCallMessage(SERVICE, path, OBJECT_IFACE, "Release")
        release.set_no_reply(True)
        conn.send_message(release)
    invoke(kept, 1, i4(40), i4(2), reply_handler=on_reply, error_handler=on_error, timeout=60)
    conn.flush()
    say("sent")
collect(1, send)
sys.stdin.readline()
)PY"));
  ASSERT_EQ(client->Line().value_or(QString()), QStringLiteral("ready"));
  EXPECT_EQ(m_server->ExportedObjectCount(), 201);
  client->Send(QStringLiteral("go"));
  EXPECT_EQ(client->LineWhileBusy().value_or(QString()), QStringLiteral("sent"));
  EXPECT_EQ(client->Line().value_or(QString()), QStringLiteral("ok"));
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 1; }))
      << m_server->ExportedObjectCount() << " objects left";
  client->Send(QString());
  Output(*client);
  ExpectFreshClientServed();
}

// Fault: overlapping modal calls nested only partly and then hung. Calls that each run a nested
// loop (a bare loop, and a real modal dialog as the result window of a check) nest up to the bound;
// past it, calls are answered "retry later" at once instead of nesting deeper. When the loops end,
// every held call is answered.
struct ModalCase {
  const char* name;
  const char* progId;
  uint32_t nesting;
  int calls;
};

class ModalNestingTest : public BusAbuseTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalNestingTest, OverlappingModalCallsNestUpToTheBoundAndTheRestRetryLater) {
  const ModalCase& c = GetParam();
  BusLimits limits;
  limits.nesting = c.nesting;
  StartServer(limits);
  const int held = static_cast<int>(c.nesting);
  auto client = Script(QStringLiteral(R"PY(
conn = async_bus()
o = obj(factory(conn).CreateObject("%1"), conn)
def send(i, on_reply, on_error):
    invoke(o, 1, reply_handler=on_reply, error_handler=on_error, timeout=60)
collect(%2, send)
)PY")
                           .arg(QLatin1String(c.progId))
                           .arg(c.calls));
  // Nothing held can end before the test ends it, so the refusals come first, all of them; then the
  // nested loops are ended from inside them (the gate ends all, dialogs close from the innermost
  // out), since this test's own code runs again only once they have returned.
  int refusals = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] { DialogObject::CloseTop(); });
  client->Watch([&](const QString& line) {
    if (line != kRetryLaterCode || ++refusals != c.calls - held)
      return;
    GateObject::Open();
    closer.start(5);
  });
  QStringList expected(c.calls - held, kRetryLaterCode);
  expected += QStringList(held, QStringLiteral("ok"));
  EXPECT_EQ(Output(*client), expected);
  ExpectFreshClientServed();
}

INSTANTIATE_TEST_SUITE_P(Loops, ModalNestingTest,
                         ::testing::Values(ModalCase{"GateBoundFour", "Tvx.Gate", 4, 10},
                                           ModalCase{"GateDefaultBound", "Tvx.Gate", BusLimits().nesting, 50},
                                           ModalCase{"DialogsBoundFour", "Tvx.Dialog", 4, 10}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Fault: one connection could make any number of objects and send any amount of data. Objects past
// the client's quota, created or received in a result, are refused until it releases some; a text
// or a call over its limit is refused with the index of the argument; calls within the limits go
// through.
TEST_F(BusAbuseTest, ObjectAndArgumentQuotasHoldPerClient) {
  BusLimits limits;
  limits.objectsPerClient = 20;
  limits.textLength = 1000;
  limits.callBytes = 64 * 1024;
  StartServer(limits);
  auto client = Script(QStringLiteral(R"PY(
f = factory()
paths = [f.CreateObject("Tvx.Sample") for i in range(20)]
o = obj(paths[0])
attempt("21st object", lambda: f.CreateObject("Tvx.Sample"))
attempt("child object", lambda: invoke(o, 12))
obj(paths[1]).Release()
attempt("after a release", lambda: f.CreateObject("Tvx.Sample"))
attempt("long text", lambda: invoke(o, 5, i4(1), i4(2), text("t" * 1001)))
attempt("large call", lambda: invoke(o, 9, array([(0, 2000)], [i4(1)] * 2000)))
attempt("within limits", lambda: invoke(o, 5, i4(1), i4(2), text("t" * 1000)))
)PY"));
  EXPECT_EQ(Output(*client),
            (QStringList{QStringLiteral("21st object hr=0x8007000E scode=0x00000000 arg=-1"),
                         QStringLiteral("child object hr=0x8007000E scode=0x00000000 arg=-1"),
                         QStringLiteral("after a release ok"),
                         QStringLiteral("long text hr=0x80070057 scode=0x00000000 arg=2"),
                         QStringLiteral("large call hr=0x80070057 scode=0x00000000 arg=0"),
                         QStringLiteral("within limits ok")}));
  ExpectFreshClientServed();
}

// Fault: within its object quota one client could make the server hold any amount (10,000 objects
// with a text of a million characters each), freed only when it left. What a client's objects hold
// is bounded like their number: a call that could keep its arguments past the share is refused until
// the client frees some, reading stays possible, and other clients are served.
TEST_F(BusAbuseTest, WhatAClientsObjectsHoldIsBoundedLikeTheirNumber) {
  BusLimits limits;
  limits.objectBytesPerClient = 100000;  // two names of 20000 characters (40000 bytes each)
  StartServer(limits);
  auto client = Script(QStringLiteral(R"PY(
f = factory()
a, b, c = [obj(f.CreateObject("Tvx.Sample")) for i in range(3)]
name = "n" * 20000
attempt("first name", lambda: invoke(a, 2, text(name), flags=4))
attempt("second name", lambda: invoke(b, 2, text(name), flags=4))
attempt("third name", lambda: invoke(c, 2, text(name), flags=4))
attempt("third by a method", lambda: invoke(c, 10, text(name)))
attempt("reading", lambda: invoke(a, 2, flags=2))
attempt("first name emptied", lambda: invoke(a, 2, text(""), flags=4))
attempt("third name again", lambda: invoke(c, 2, text(name), flags=4))
b.Release()
attempt("after a release", lambda: invoke(a, 2, text(name), flags=4))
)PY"));
  EXPECT_EQ(Output(*client),
            (QStringList{QStringLiteral("first name ok"), QStringLiteral("second name ok"),
                         QStringLiteral("third name hr=0x8007000E scode=0x00000000 arg=-1"),
                         QStringLiteral("third by a method hr=0x8007000E scode=0x00000000 arg=-1"),
                         QStringLiteral("reading ok"), QStringLiteral("first name emptied ok"),
                         QStringLiteral("third name again ok"), QStringLiteral("after a release ok")}));
  ExpectFreshClientServed();
}

// Small faults: an array of no dimensions is not an array; an object has one path only (no leading
// zeros: elsewhere such a path is foreign); clients that leave, with objects or with a call still
// running, leave nothing behind on either thread of the server.
TEST_F(BusAbuseTest, OnlyCanonicalPathsNameObjects) {
  auto client = Script(QStringLiteral(R"PY(
path = factory().CreateObject("Tvx.Sample")
o = obj(path)
padded = path[:path.rindex("/") + 1] + "0" + path[path.rindex("/") + 1:]
attempt("padded path", lambda: obj(padded).GetIDsOfNames(["Add"]))
r, _ = invoke(o, 11, value(9, dbus.ObjectPath(padded, variant_level=1)))
say("padded argument", int(r[1]))
r, _ = invoke(o, 11, value(9, dbus.ObjectPath(path, variant_level=1)))
say("own argument", int(r[1]))
attempt("no dimensions", lambda: invoke(o, 9, array([], [])))
)PY"));
  EXPECT_EQ(Output(*client),
            (QStringList{QStringLiteral("padded path org.freedesktop.DBus.Error.UnknownObject"),
                         QStringLiteral("padded argument 2"), QStringLiteral("own argument 0"),
                         QStringLiteral("no dimensions hr=0x80020005 scode=0x00000000 arg=0")}));
  ExpectFreshClientServed();
}

TEST_F(BusAbuseTest, DepartedClientsLeaveNoStateBehind) {
  const int live = SampleObject::live;
  std::vector<std::unique_ptr<ScriptedClient>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(Script(QStringLiteral(R"PY(
f = factory()
o = obj(f.CreateObject("Tvx.Sample"))
f.CreateObject("Tvx.Sample")
o.GetIDsOfNames(["Add"])
gate = f.CreateObject("Tvx.Gate")
bus.send_message(invoke_message(gate, 1, 1, args()))
bus.flush()
)PY")));
  }
  // The gated calls of clients that have left run on (nested in the loop that waits for the
  // clients); they are ended from inside once all eight run, and nobody is answered.
  QTimer opener;
  QObject::connect(&opener, &QTimer::timeout, [&] {
    if (GateObject::held == 8) {
      GateObject::Open();
      opener.stop();
    }
  });
  opener.start(5);
  for (auto& client : clients)
    Output(*client);
  EXPECT_TRUE(ServeUntil([&] { return GateObject::held == 0 && !opener.isActive(); }));
  ExpectFreshClientServed();
  EXPECT_TRUE(ServeUntil([&] {
    return m_server->ExportedObjectCount() == 0 && m_server->TrackedClientCount() == 0;
  })) << m_server->ExportedObjectCount()
      << " objects, " << m_server->TrackedClientCount() << " clients";
  EXPECT_EQ(SampleObject::live, live);
}

// The client library's connection never stops reading for its receive limit (its replies are freed
// on the calling thread, where the bus library could not start reading again): the limit is set far
// beyond what a client ever holds.
TEST_F(BusAbuseTest, TheClientLibrarysConnectionIsNeverLeftUnread) {
  RunClient([&] {
    auto session = quvadur::ClientSession::Connect(m_serviceName);
    EXPECT_EQ(automation::bus::ReceiveQueueLimit(session->connection()), BusLimits().receiveQueueBytes);
    EXPECT_GT(BusLimits().receiveQueueBytes, 8 * automation::bus::kBusArrayLimit);
  });
  ExpectFreshClientServed();
}

// The size bound that decides whether a reply may be sent: text counted in UTF-8 as sent, arrays
// with their elements, and arrays nested deeper than the bus carries do not fit at all.
TEST(EncodedSizeTest, BoundsTheEncodingAndRefusesTooDeepNesting) {
  using automation::bus::EncodedSize;
  using automation::bus::kNoFit;
  EXPECT_EQ(EncodedSize(Variant(int32_t{7})), 40u);
  EXPECT_EQ(EncodedSize(Variant(u"abc")), 40u);
  EXPECT_EQ(EncodedSize(Variant(u"한국")), 43u);        // three bytes each
  EXPECT_EQ(EncodedSize(Variant(u"\U0001F600")), 41u);  // a surrogate pair is four bytes
  SafeArray flat({{0, 3}});
  EXPECT_EQ(EncodedSize(Variant(flat)), 32u + 24 + 8 + 3 * 40);
  Variant nested(int32_t{1});
  for (int depth = 1; depth <= automation::bus::kMaxArrayNesting; ++depth) {
    SafeArray wrapper({{0, 1}});
    wrapper.elements()[0] = nested;
    nested = Variant(wrapper);
  }
  EXPECT_NE(EncodedSize(nested), kNoFit);
  SafeArray deeper({{0, 1}});
  deeper.elements()[0] = nested;
  EXPECT_EQ(EncodedSize(Variant(deeper)), kNoFit);
}

}  // namespace
}  // namespace tvxtest
