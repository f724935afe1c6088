#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/client/RemoteObject.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/WireVariant.h"
#include "tests/automation/support/BusFixture.h"

namespace tvxtest {
namespace {

using namespace automation;
using quvadur::CallMember;
using quvadur::ClientSession;
using quvadur::GetProperty;
using quvadur::PutProperty;

class BusServerTest : public BusFixture {
 protected:
  // gdbus asking the factory for an object of `progIdOrClsid` on a connection of its own.
  ProcessResult GdbusCreateObject(const QString& gdbus, const QString& progIdOrClsid) {
    return RunProcess(
        gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), m_serviceName,
                QStringLiteral("--object-path"), QLatin1String(bus::kFactoryPath), QStringLiteral("--method"),
                QLatin1String(bus::kFactoryInterface) + QStringLiteral(".CreateObject"), progIdOrClsid});
  }
  // python3 running `script` with the service, factory path and both interface names as arguments.
  ProcessResult RunPython(const QString& python, const QString& script) {
    return RunProcess(python, {QStringLiteral("-c"), script, m_serviceName, QLatin1String(bus::kFactoryPath),
                               QLatin1String(bus::kFactoryInterface), QLatin1String(bus::kObjectInterface)});
  }
};

// Values arriving from the bus follow the conversion rules: a date outside the years 100 to 9999 (or
// NaN, or infinite) and a single-precision value beyond its range are refused with an overflow;
// 64-bit integers and byte arrays arrive only in their own D-Bus types, and a byte array is held to
// the call's budget before it is copied.
TEST(WireDecodeTest, ValuesAreCheckedAgainstTheirTypesAndRanges) {
  struct NoObjects : bus::ObjectMapper {
    bool ToPath(const ObjectRef&, QDBusObjectPath&) override { return false; }
    ObjectRef FromPath(const QDBusObjectPath&) override { return {}; }
  } mapper;
  const struct {
    VarType type;
    QVariant payload;
    HRESULT hr;
    Variant expected;  // checked when the value is taken
  } cases[] = {
      {VarType::Date, 45292.5, kOk, Date{45292.5}},
      {VarType::Date, std::nan(""), kOverflow, {}},
      {VarType::Date, HUGE_VAL, kOverflow, {}},
      {VarType::Date, -657435.0, kOverflow, {}},
      {VarType::Date, 2958466.0, kOverflow, {}},
      {VarType::R4, 1.5, kOk, 1.5f},
      {VarType::R4, HUGE_VAL, kOk, static_cast<float>(HUGE_VAL)},  // as ChangeType: only a finite value
      {VarType::R4, 1e300, kOverflow, {}},                         // beyond the range overflows
      {VarType::I8, QVariant::fromValue<qint64>(INT64_MIN), kOk, INT64_MIN},
      {VarType::I8, QVariant::fromValue<quint64>(quint64{1} << 63), kTypeMismatch, {}},
      {VarType::I8, 1.5, kTypeMismatch, {}},
      {VarType::Bytes, QByteArray("\0\xff", 2), kOk, std::vector<uint8_t>{0, 0xFF}},
      {VarType::Bytes, QStringLiteral("ab"), kTypeMismatch, {}},
      {VarType::Bytes, QByteArray(2000, 'x'), kInvalidArg, {}},  // past the budget below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(VarTypeName(c.type)) + " " + c.payload.toString().toStdString());
    bus::WireValue wire;
    wire.type = static_cast<quint16>(c.type);
    wire.value = QDBusVariant(c.payload);
    bus::DecodeBudget budget(1000, 1000);
    Variant out;
    ASSERT_EQ(bus::Decode(wire, mapper, out, &budget), c.hr);
    if (c.hr == kOk) {
      EXPECT_TRUE(out == c.expected);
    }
  }
}

TEST_F(BusServerTest, CreatesByProgIdOrClsidAndCallsThroughTheClientLibrary) {
  for (const char16_t* name : {u"Tvx.Sample", u"{6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A41}"}) {
    RunClient([&] {
      auto session = ClientSession::Connect(m_serviceName);
      ObjectRef object;
      ASSERT_EQ(session->CreateObject(name, object), kOk);
      Variant result;
      EXPECT_EQ(CallMember(*object, u"add", {int32_t{40}, int16_t{2}}, &result), kOk);
      EXPECT_EQ(result.I4(), 42);
      EXPECT_EQ(PutProperty(*object, u"Name", Variant(u"홍길동 ünï")), kOk);
      EXPECT_EQ(GetProperty(*object, u"NAME", result), kOk);
      EXPECT_EQ(result.BStr(), u"홍길동 ünï");
      EXPECT_EQ(GetProperty(*object, u"Calls", result), kOk);
      EXPECT_EQ(result.I4(), 1);
    });
  }
}

TEST_F(BusServerTest, VariantsCrossTheBusWithTheirTypes) {
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    ObjectRef object;
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
    for (const Variant& value :
         {Variant(), Variant::Null(), Variant(int16_t{-7}), Variant(int32_t{1} << 30), Variant(0.25f),
          Variant(1e300), Variant(Currency{-123456789}), Variant(Date{45292.75}), Variant(u""),
          Variant(false), Variant(true), Variant::Error(kFail), Variant(INT64_MIN),
          Variant(int64_t{1} << 53 | 1), Variant(std::vector<uint8_t>{0x00, 0xFF, 0x10, 0x41}),
          Variant(std::vector<uint8_t>{})}) {
      Variant echoed;
      EXPECT_EQ(CallMember(*object, u"Echo", {value}, &echoed), kOk) << VarTypeName(value.type());
      EXPECT_TRUE(echoed == value) << VarTypeName(value.type());
    }
    // A Boolean result read as a number is -1.
    Variant ready;
    ASSERT_EQ(CallMember(*object, u"IsReady", {}, &ready), kOk);
    Variant number;
    ASSERT_EQ(ready.ChangeType(VarType::I4, number), kOk);
    EXPECT_EQ(number.I4(), -1);
    // Two-dimensional array with bounds, out and back.
    Variant matrix;
    ASSERT_EQ(CallMember(*object, u"Matrix", {int32_t{2}, int32_t{3}}, &matrix), kOk);
    ASSERT_EQ(matrix.type(), VarType::Array);
    EXPECT_EQ(matrix.Array().LowerBound(0), 1);
    EXPECT_EQ(matrix.Array().UpperBound(1), 2);
    EXPECT_EQ(matrix.Array().At({2, 2}).I4(), 22);
    Variant sum;
    ASSERT_EQ(CallMember(*object, u"Sum", {matrix}, &sum), kOk);
    EXPECT_DOUBLE_EQ(sum.R8(), 96);
  });
}

TEST_F(BusServerTest, ByReferenceOptionalAndErrorsTravelToTheCaller) {
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    ObjectRef object;
    ASSERT_EQ(session->CreateObject(u"tvx.sample", object), kOk);
    Variant mine(int32_t{21});
    EXPECT_EQ(CallMember(*object, u"Twice", {Variant::Ref(&mine)}), kOk);
    EXPECT_EQ(mine.I4(), 42);
    Variant text;
    EXPECT_EQ(CallMember(*object, u"Describe", {int32_t{3}, Variant::Missing()}, &text), kOk);
    EXPECT_EQ(text.BStr(), u"3|0||F|missing");

    ErrorInfo error;
    EXPECT_EQ(PutProperty(*object, u"Calls", Variant(int32_t{5}), &error), kException);
    EXPECT_EQ(error.scode, kSetNotSupported);
    EXPECT_EQ(error.source, u"SampleObject::Calls");
    EXPECT_EQ(CallMember(*object, u"Fail", {int32_t{2}}, nullptr, &error), kException);
    EXPECT_EQ(error.scode, kFail);
    EXPECT_EQ(error.description, u"index out of range");
    EXPECT_EQ(error.source, u"SampleObject::Fail");
    EXPECT_EQ(CallMember(*object, u"Add", {int32_t{1}, u"x"}, nullptr, &error), kTypeMismatch);
    EXPECT_EQ(error.argIndex, 1);
    EXPECT_EQ(CallMember(*object, u"NoSuchMember", {}), kUnknownName);
    ObjectRef none;
    EXPECT_EQ(session->CreateObject(u"Tvx.Unknown", none), kClassNotRegistered);
  });
}

TEST_F(BusServerTest, ObjectArgumentsAreTheClientsOwnObjectsElseForeign) {
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    auto other = ClientSession::Connect(m_serviceName);
    ObjectRef object, peer, othersObject;
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", peer), kOk);
    ASSERT_EQ(other->CreateObject(u"Tvx.Sample", othersObject), kOk);
    Variant result;
    EXPECT_EQ(CallMember(*object, u"Peer", {peer}, &result), kOk);
    EXPECT_EQ(result.I4(), 0);
    EXPECT_EQ(CallMember(*object, u"Peer", {ObjectRef()}, &result), kOk);
    EXPECT_EQ(result.I4(), 1);
    // Another client's object is not handed over: the member sees a foreign object.
    EXPECT_EQ(CallMember(*object, u"Peer", {othersObject}, &result), kOk);
    EXPECT_EQ(result.I4(), 2);
    // An object returned by a member is a new reference the client can call.
    Variant child;
    ASSERT_EQ(CallMember(*object, u"MakeChild", {}, &child), kOk);
    ASSERT_TRUE(child.Object());
    EXPECT_EQ(CallMember(*child.Object(), u"Add", {int32_t{1}, int32_t{2}}, &result), kOk);
    EXPECT_EQ(result.I4(), 3);
  });
}

TEST_F(BusServerTest, AnotherConnectionsCallIsRefused) {
  RunClient([&] {
    auto owner = ClientSession::Connect(m_serviceName);
    auto intruder = ClientSession::Connect(m_serviceName);
    ObjectRef object;
    ASSERT_EQ(owner->CreateObject(u"Tvx.Sample", object), kOk);
    const QString path = static_cast<quvadur::RemoteObject&>(*object).path();
    QVariantList out;
    ErrorInfo error;
    EXPECT_EQ(
        intruder->CallMethod(path, QLatin1String(bus::kObjectInterface), QStringLiteral("GetIDsOfNames"),
                             {QStringList{QStringLiteral("Add")}}, out, &error),
        kAccessDenied);
    EXPECT_EQ(intruder->CallMethod(path, QLatin1String(bus::kObjectInterface), QStringLiteral("Release"), {},
                                   out, &error),
              kAccessDenied);
    // The owner's object is untouched.
    Variant result;
    EXPECT_EQ(CallMember(*object, u"Add", {int32_t{1}, int32_t{1}}, &result), kOk);
  });
}

TEST_F(BusServerTest, ReleasingTheLastReferenceReleasesTheServerObject) {
  const int live = SampleObject::live;
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    ObjectRef object;
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
  });
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 0; }));
  EXPECT_EQ(SampleObject::live, live);
}

// The server hands one object back to the same client twice (Echo returns its argument): each copy is
// a reference of its own, and the server object stays until the client has released the last one.
TEST_F(BusServerTest, OneObjectHandedToTheSameClientTwiceLivesUntilTheLastReference) {
  const int live = SampleObject::live;
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    ObjectRef object, peer;
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", peer), kOk);
    Variant first, second, result;
    ASSERT_EQ(CallMember(*object, u"Echo", {peer}, &first), kOk);
    ASSERT_EQ(CallMember(*object, u"Echo", {peer}, &second), kOk);
    ASSERT_TRUE(first.Object() && second.Object());
    peer = ObjectRef();
    first = Variant();
    EXPECT_EQ(CallMember(*second.Object(), u"Add", {int32_t{2}, int32_t{3}}, &result), kOk);
    EXPECT_EQ(result.I4(), 5);
  });
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 0; }));
  EXPECT_EQ(SampleObject::live, live);
}

// A client that outlives the server gets errors from its calls, never a hang or a crash, and can still
// let go of its objects.
TEST_F(BusServerTest, TheClientLibraryWhenTheServerIsGone) {
  std::shared_ptr<ClientSession> session;
  ObjectRef object;
  RunClient([&] {
    session = ClientSession::Connect(m_serviceName);
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
  });
  ASSERT_TRUE(object);
  m_server.reset();
  RunClient([&] {
    Variant result;
    EXPECT_NE(CallMember(*object, u"Add", {int32_t{1}, int32_t{1}}, &result), kOk);
    ObjectRef another;
    EXPECT_NE(session->CreateObject(u"Tvx.Sample", another), kOk);
    EXPECT_FALSE(another);
    object = ObjectRef();
    session.reset();
  });
}

// A call waits at most the session's call time-out, 30 minutes unless the caller sets another: past
// it the call returns RPC_E_TIMEOUT, the member's late answer is dropped, and the session goes on; a
// session told to wait without bound waits for the answer however long it takes.
TEST_F(BusServerTest, ACallReturnsTheTimeOutErrorPastTheSessionsCallTimeOut) {
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    EXPECT_EQ(session->CallTimeout(), std::chrono::minutes(30));
    ObjectRef modal, sample;
    ASSERT_EQ(session->CreateObject(u"Tvx.Modal", modal), kOk);
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", sample), kOk);
    session->SetCallTimeout(std::chrono::milliseconds(300));
    Variant result;
    ErrorInfo error;
    EXPECT_EQ(CallMember(*modal, u"Wait", {int32_t{3000}}, &result, &error), kCallTimedOut);
    EXPECT_EQ(error.description, u"no answer within 300 ms");
    Variant sum;
    EXPECT_EQ(CallMember(*sample, u"Add", {int32_t{1}, int32_t{2}}, &sum), kOk) << "served inside the wait";
    EXPECT_EQ(sum, Variant(int32_t{3}));
    session->SetCallTimeout(ClientSession::kNoCallTimeout);
    EXPECT_EQ(CallMember(*modal, u"Wait", {int32_t{500}}, &result, &error), kOk);
    EXPECT_EQ(result, Variant(int32_t{500}));
  });
}

TEST_F(BusServerTest, ObjectsOfAVanishedClientAreReleased) {
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  if (gdbus.isEmpty())
    TVX_SKIP_WITHOUT_TOOL("gdbus is not installed (package libglib2.0-bin)");
  const int live = SampleObject::live;
  // gdbus leaves the bus without releasing what it created.
  for (int i = 0; i < 2; ++i) {
    const ProcessResult created = GdbusCreateObject(gdbus, QStringLiteral("Tvx.Sample"));
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  }
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 0; }));
  EXPECT_EQ(SampleObject::live, live);
}

// Billing programs are plain programs: no application object, no event loop. The client library
// must create, call, put, get and write back by reference there too, also across a nested loop in
// the server, and the objects go when the program ends.
TEST_F(BusServerTest, APlainProgramWithoutAnEventLoopUsesTheClientLibrary) {
  const int live = SampleObject::live;
  const ProcessResult run =
      RunProcess(BuiltProgram(QStringLiteral("tvx-automation-plainclient")), {m_serviceName});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_EQ(run.out,
            QStringLiteral("add 42\nname plain\nbyref 42\nreadonly 0x80020009 0x800A017F\nmodal 300\n"
                           "application none\n"));
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 0; }));
  EXPECT_EQ(SampleObject::live, live);
}

// The command-line client for scripts: typed values, text converted by the member, a by-reference
// value printed back, an object argument, a Boolean and an array; a refused put ends with exit code
// 1 and the automation codes.
TEST_F(BusServerTest, CommandLineClientCreatesSetsGetsAndCalls) {
  const QString quvadur = BuiltProgram(QStringLiteral("../app/quvadur/quvadur"));
  const QStringList service{QStringLiteral("--service"), m_serviceName};
  const ProcessResult run = RunProcess(
      quvadur, service + QStringList{"new",      "s",         "Tvx.Sample",
                                     "new",      "t",         "{6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A41}",
                                     "set",      "s.Name",    "str:홍길동",
                                     "get",      "s.name",    "call",
                                     "s.Add",    "i4:40",     "2",
                                     "call",     "s.Twice",   "&i4:21",
                                     "call",     "s.Peer",    "@t",
                                     "call",     "s.IsReady", "call",
                                     "s.Matrix", "i4:1",      "i4:2",
                                     "call",     "s.Echo",    "i8:-9007199254740993"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, QStringLiteral("s.name = BSTR:홍길동\n"
                                    "s.Add = I4:42\n"
                                    "s.Twice = Empty:\n"
                                    "s.Twice arg 1 = I4:42\n"
                                    "s.Peer = I4:0\n"
                                    "s.IsReady = Bool:True\n"
                                    "s.Matrix = Array:(1..1,0..1) 10 11\n"
                                    "s.Echo = I8:-9007199254740993\n"));

  const ProcessResult refused =
      RunProcess(quvadur, service + QStringList{"new", "s", "Tvx.Sample", "set", "s.Calls", "i4:5"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains(QStringLiteral("Calls: 0x80020009 0x800A017F")))
      << refused.err.toStdString();
  const ProcessResult unknown = RunProcess(quvadur, service + QStringList{"new", "s", "Tvx.Nothing"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("0x80040154"))) << unknown.err.toStdString();
  EXPECT_TRUE(ServeUntil([&] { return m_server->ExportedObjectCount() == 0; }));
}

// gdbus opens a connection per call, so an object it creates is gone with that connection; its
// Invoke is therefore sent to an object of a live client and must reach the ownership check with
// arguments that the generic interface accepts.
TEST_F(BusServerTest, AClientNotWrittenHereCreatesAndInvokes) {
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  if (gdbus.isEmpty())
    TVX_SKIP_WITHOUT_TOOL("gdbus is not installed (package libglib2.0-bin)");
  const ProcessResult created =
      GdbusCreateObject(gdbus, QStringLiteral("{6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A41}"));
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(objectpath '/kr/quva/QuvaDur/Object/\\d+',\\)"))
                  .match(created.out)
                  .hasMatch())
      << created.out.toStdString();

  auto session = ClientSession::Connect(m_serviceName);
  ObjectRef object;
  QString path;
  RunClient([&] {
    ASSERT_EQ(session->CreateObject(u"Tvx.Sample", object), kOk);
    path = static_cast<quvadur::RemoteObject&>(*object).path();
  });
  const QStringList invoke{QStringLiteral("call"),
                           QStringLiteral("--session"),
                           QStringLiteral("--dest"),
                           m_serviceName,
                           QStringLiteral("--object-path"),
                           path,
                           QStringLiteral("--method"),
                           QLatin1String(bus::kObjectInterface) + QStringLiteral(".Invoke"),
                           QStringLiteral("1"),
                           QStringLiteral("1"),
                           QStringLiteral("[(3, <40>), (3, <2>)]")};
  const ProcessResult invoked = RunProcess(gdbus, invoke);
  EXPECT_NE(invoked.exitCode, 0);
  EXPECT_TRUE(invoked.err.contains(QLatin1String(bus::kAutomationError)) &&
              invoked.err.contains(QLatin1String("0x80070005")))
      << invoked.err.toStdString();
  RunClient([&] { object.reset(); });
}

// A client written against the bus alone (python3-dbus) keeps one connection, so it can create an
// object and call it: resolve a name, invoke a method and read the typed result.
TEST_F(BusServerTest, AForeignLanguageClientCreatesResolvesAndInvokesOnOneConnection) {
  const QString python =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty())
    TVX_SKIP_WITHOUT_TOOL("python3 is not installed");
  const QString script = QStringLiteral(R"PY(
import sys
import dbus
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(sys.argv[1], sys.argv[2]), sys.argv[3])
path = factory.CreateObject("tvx.sample")
obj = dbus.Interface(bus.get_object(sys.argv[1], path), sys.argv[4])
ids = obj.GetIDsOfNames(["ADD"])
args = dbus.Array([dbus.Struct((dbus.UInt16(3), dbus.Int32(40, variant_level=1))),
                   dbus.Struct((dbus.UInt16(2), dbus.Int16(2, variant_level=1)))], signature="(qv)")
result, byref = obj.Invoke(ids[0], dbus.UInt32(1), args)
print(int(ids[0]), int(result[0]), int(result[1]))
obj.Release()
)PY");
  const ProcessResult run = RunPython(python, script);
  if (run.exitCode != 0 && run.err.contains(QLatin1String("No module named 'dbus'")))
    TVX_SKIP_WITHOUT_TOOL("python3-dbus is not installed");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out.trimmed(), QStringLiteral("1 3 42"));
}

// Arguments from another program are outside input: a payload of the wrong D-Bus type, an unknown
// type number, arrays whose bounds do not fit their elements, or flags that name no kind of call
// are answered with automation errors, and the server goes on serving.
TEST_F(BusServerTest, MalformedInvokeArgumentsAreRefusedWithAutomationErrors) {
  const QString python =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty())
    TVX_SKIP_WITHOUT_TOOL("python3 is not installed");
  const QString script = QStringLiteral(R"PY(
import sys
import dbus
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(sys.argv[1], sys.argv[2]), sys.argv[3])
obj = dbus.Interface(bus.get_object(sys.argv[1], factory.CreateObject("Tvx.Sample")), sys.argv[4])
def value(vt, payload):
    return dbus.Struct((dbus.UInt16(vt), payload), signature="qv")
def array(bounds, elements):
    return dbus.Struct((dbus.Array([dbus.Struct((dbus.Int32(l), dbus.UInt32(c))) for l, c in bounds], signature="(iu)"),
                        dbus.Array(elements, signature="(qv)")), variant_level=1)
one = value(3, dbus.Int32(1, variant_level=1))
cases = [
    ("text for I4", 1, 1, [value(3, dbus.String("x", variant_level=1)), one]),
    ("unknown type", 1, 1, [one, value(99, dbus.Int32(1, variant_level=1))]),
    ("path for BSTR", 2, 4, [value(8, dbus.ObjectPath("/x", variant_level=1))]),
    ("I4 out of range", 1, 1, [one, value(3, dbus.Int64(1 << 40, variant_level=1))]),
    ("too few elements", 9, 1, [value(0x200C, array([(0, 3)], [one, one]))]),
    ("three dimensions", 9, 1, [value(0x200C, array([(0, 1), (0, 1), (0, 1)], [one]))]),
    ("upper bound overflows", 9, 1, [value(0x200C, array([(2147483647, 2)], [one, one]))]),
    ("no kind of call", 1, 0, [one, one]),
    ("unknown id", 999, 1, []),
]
for name, dispid, flags, args in cases:
    try:
        obj.Invoke(dbus.Int32(dispid), dbus.UInt32(flags), dbus.Array(args, signature="(qv)"))
        print(name, "accepted")
    except dbus.exceptions.DBusException as e:
        print(name, e.get_dbus_name(), e.get_dbus_message().split(" source=")[0])
result, byref = obj.Invoke(dbus.Int32(1), dbus.UInt32(1), dbus.Array([one, value(2, dbus.Int16(41, variant_level=1))], signature="(qv)"))
print("still serving", int(result[1]))
)PY");
  const ProcessResult run = RunPython(python, script);
  if (run.exitCode != 0 && run.err.contains(QLatin1String("No module named 'dbus'")))
    TVX_SKIP_WITHOUT_TOOL("python3-dbus is not installed");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString e = QLatin1String(bus::kAutomationError);
  EXPECT_EQ(run.out, QStringLiteral("text for I4 %1 hr=0x80020005 scode=0x00000000 arg=0\n"
                                    "unknown type %1 hr=0x80020008 scode=0x00000000 arg=1\n"
                                    "path for BSTR %1 hr=0x80020005 scode=0x00000000 arg=0\n"
                                    "I4 out of range %1 hr=0x80020005 scode=0x00000000 arg=1\n"
                                    "too few elements %1 hr=0x80020005 scode=0x00000000 arg=0\n"
                                    "three dimensions %1 hr=0x80020005 scode=0x00000000 arg=0\n"
                                    "upper bound overflows %1 hr=0x80020005 scode=0x00000000 arg=0\n"
                                    "no kind of call %1 hr=0x80020003 scode=0x00000000 arg=-1\n"
                                    "unknown id %1 hr=0x80020003 scode=0x00000000 arg=-1\n"
                                    "still serving 42\n")
                         .arg(e));
}

}  // namespace
}  // namespace tvxtest
