// The prescription and result-set objects served on the session bus, as the billing software reaches
// them: through the client library, through gdbus and through a client written against the bus alone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "automation/ServerLock.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/AutomationServer.h"
#include "automation/dbus/BusNames.h"
#include "check/objects/QuvaDurClasses.h"
#include "tests/check/CheckTestSupport.h"
#include "tests/support/fixtures/BusServing.h"
#include "tests/support/fixtures/QtApp.h"

namespace {

using namespace automation;
using quvadur::CallMember;
using quvadur::ClientSession;
using quvadur::GetProperty;
using quvadur::PutProperty;

using tvxtest::ProcessResult;

// The objects served from this test's main thread (the program's UI thread) under a name of its own;
// clients run on a worker thread or as child processes while the main thread serves the bus.
class CheckBusTest : public tvxtest::CheckObjectTest {
 protected:
  // Gives each test its own bus name and connection name, built from the process id and a counter:
  // the second test of process 4321 serves kr.quva.CheckTest.p4321.t2, so that runs sharing the
  // session bus do not collide.
  void SetUp() override {
    CheckObjectTest::SetUp();
    tvxtest::EnsureQtApp();
    static std::atomic<int> counter{0};
    m_serviceName =
        QStringLiteral("kr.quva.CheckTest.p%1.t%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_connectionName = m_serviceName + QStringLiteral(".server");
    m_connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName));
    ASSERT_TRUE(m_connection->isConnected()) << "no session bus";
    check::RegisterQuvaDurClasses(m_classes);
    m_server = std::make_unique<bus::AutomationServer>(*m_connection, m_classes);
    ASSERT_TRUE(m_server->Start(m_serviceName));
    // The lock count once the server has started is the baseline that ServeUntilAllReleased waits
    // to see again.
    m_serverLocks = ServerLock::Count();
  }

  // The server is destroyed before the connection it was given by reference, and the named
  // connection is then closed on the bus.
  void TearDown() override {
    m_server.reset();
    m_connection.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
  }

  // An ASSERT that fails inside `client` returns only from the lambda; the worker thread still
  // ends and is joined.
  void RunClient(const std::function<void()>& client) { tvxtest::RunClientServing(client); }

  ProcessResult RunProcess(const QString& program, const QStringList& args) {
    return tvxtest::RunProcessServing(program, args);
  }

  // Serves the bus until every object a client held is gone again.
  bool ServeUntilAllReleased() {
    auto released = [&] {
      return m_server->ExportedObjectCount() == 0 && ServerLock::Count() == m_serverLocks;
    };
    // Returns at once when nothing is held, without entering the loop.
    if (released())
      return true;
    QEventLoop loop;
    QTimer tick;
    // Checks every 10 ms while the loop serves the bus; the single shot ends the wait after 10 s,
    // and the last check decides the result.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (released())
        loop.quit();
    });
    tick.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return released();
  }

  QString m_serviceName;
  QString m_connectionName;
  std::unique_ptr<QDBusConnection> m_connection;
  ClassRegistry m_classes;
  std::unique_ptr<bus::AutomationServer> m_server;
  int m_serverLocks = 0;
};

// Runs the client library on a worker thread while this thread serves, creating one object by
// ProgID and the other by its CLSID in text form.
TEST_F(CheckBusTest, TheClientLibraryFillsAPrescriptionWalksItAndReadsAResultSet) {
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    ObjectRef prescription, results;
    ASSERT_EQ(session->CreateObject(u"QuvaDur.Prescription", prescription), kOk);
    ASSERT_EQ(session->CreateObject(u"{F23ED3B3-0D23-42EE-A8AC-CCE16CF5BED3}", results), kOk);

    // Member names are given in mixed casings throughout, and blanks around the value are dropped:
    // it reads back as 8001011234567.
    EXPECT_EQ(PutProperty(*prescription, u"juminNO", Variant(u" 8001011234567 ")), kOk);
    EXPECT_EQ(PutProperty(*prescription, u"PatNm", Variant(u"홍길동")), kOk);
    Variant value;
    for (const char16_t* code : {u"A00000001", u"B00000002"}) {
      ASSERT_EQ(CallMember(*prescription, u"AddMedicine",
                           {int32_t{3}, code, u"타이레놀정", u"101010ATB", u"아세트아미노펜", 1.5f, 3.0f,
                            int32_t{7}, u"A", u"1", u"식후"},
                           &value),
                kOk);
      EXPECT_EQ(value.I4(), 0);
    }
    // This call succeeds but returns 13016 instead of 0, and the row it tried to add is not
    // counted: COUNTMEDICINE stays 2.
    ASSERT_EQ(CallMember(*prescription, u"AddMedicine",
                         {int32_t{8}, u"C00000003", u"x", u"101010ATB", u"x", 1.0f, 1.0f, int32_t{1}, u"A",
                          u"1", u""},
                         &value),
              kOk);
    EXPECT_EQ(value.I4(), 13016);
    ASSERT_EQ(GetProperty(*prescription, u"COUNTMEDICINE", value), kOk);
    EXPECT_EQ(value.I4(), 2);

    // After a rewind, NextMedicine returns a Bool true for each stored row, in the order they were
    // added, and false after the last.
    ASSERT_EQ(CallMember(*prescription, u"RewindMedicine", {}), kOk);
    for (const char16_t* expected : {u"A00000001", u"B00000002"}) {
      ASSERT_EQ(CallMember(*prescription, u"nextmedicine", {}, &value), kOk);
      EXPECT_EQ(value.type(), VarType::Bool);
      EXPECT_TRUE(value.Bool());
      ASSERT_EQ(GetProperty(*prescription, u"medcCD", value), kOk);
      EXPECT_EQ(value.BStr(), expected);
      ASSERT_EQ(GetProperty(*prescription, u"MedcNm", value), kOk);
      EXPECT_EQ(value.BStr(), u"타이레놀정");
      ASSERT_EQ(GetProperty(*prescription, u"ddmqtyfreq", value), kOk);
      EXPECT_EQ(value.R4(), 1.5f);
    }
    ASSERT_EQ(CallMember(*prescription, u"NextMedicine", {}, &value), kOk);
    EXPECT_FALSE(value.Bool());
    ASSERT_EQ(GetProperty(*prescription, u"JuminNo", value), kOk);
    EXPECT_EQ(value.BStr(), u"8001011234567");
    ASSERT_EQ(GetProperty(*prescription, u"patnm", value), kOk);
    EXPECT_EQ(value.BStr(), u"홍길동");
    ErrorInfo error;
    // A property that only reads refuses a put: the call fails with kException and scode
    // kSetNotSupported.
    EXPECT_EQ(PutProperty(*prescription, u"MedcCD", Variant(u"x"), &error), kException);
    EXPECT_EQ(error.scode, kSetNotSupported);

    // A result set with no reports gives a count of 0 and a message.
    ASSERT_EQ(GetProperty(*results, u"totalcnt", value), kOk);
    EXPECT_EQ(value.I4(), 0);
    ASSERT_EQ(GetProperty(*results, u"Message", value), kOk);
    EXPECT_EQ(value.BStr(), u"현재 점검항목이 NULL 입니다.");
    ASSERT_EQ(GetProperty(*results, u"pregnantLevelChangeWarning", value), kOk);
    EXPECT_EQ(value.I4(), 16020);
    ASSERT_EQ(CallMember(*results, u"AddReport", {int32_t{1}, u"A", u"x"}, &value), kOk);
    EXPECT_EQ(value.I4(), 16018);
  });
  // Passes only once the session's objects have been released after the client ended.
  EXPECT_TRUE(ServeUntilAllReleased());
}

// gdbus opens a connection per call, so what it creates goes with that connection; a client that
// keeps its connection (python3-dbus) creates, puts and gets on one object.
TEST_F(CheckBusTest, ClientsNotWrittenHereCreateAndUseThePrescription) {
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  if (gdbus.isEmpty())
    GTEST_SKIP() << "gdbus is not installed (package libglib2.0-bin)";
  for (const QString& name : {QStringLiteral("QuvaDur.Prescription"), QStringLiteral("quvadur.resultset")}) {
    const ProcessResult created = RunProcess(
        gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), m_serviceName,
                QStringLiteral("--object-path"), QLatin1String(bus::kFactoryPath), QStringLiteral("--method"),
                QLatin1String(bus::kFactoryInterface) + QStringLiteral(".CreateObject"), name});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // The reply is a one-element tuple holding an object path with a decimal number under
    // /kr/quva/QuvaDur/Object.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(objectpath '/kr/quva/QuvaDur/Object/\\d+',\\)"))
                    .match(created.out)
                    .hasMatch())
        << created.out.toStdString();
  }
  EXPECT_TRUE(ServeUntilAllReleased());

  // Looks for python3 only in /usr/bin.
  const QString python =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty())
    GTEST_SKIP() << "python3 is not installed";
  // Takes the dispid from GetIDsOfNames, puts the name with flag 4 and reads it back with flag 2,
  // as in IDispatch; it prints the dispid, the type code of the result and the text in brackets.
  const QString script = QStringLiteral(R"PY(
import sys
import dbus
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(sys.argv[1], sys.argv[2]), sys.argv[3])
obj = dbus.Interface(bus.get_object(sys.argv[1], factory.CreateObject("QuvaDur.Prescription")), sys.argv[4])
ids = obj.GetIDsOfNames(["patNM"])
text = dbus.Struct((dbus.UInt16(8), dbus.String(" \u00a0홍길동 ", variant_level=1)), signature="qv")
obj.Invoke(ids[0], dbus.UInt32(4), dbus.Array([text], signature="(qv)"))
result, byref = obj.Invoke(ids[0], dbus.UInt32(2), dbus.Array([], signature="(qv)"))
print(int(ids[0]), int(result[0]), "[" + str(result[1]) + "]")
obj.Release()
)PY");
  const ProcessResult run =
      RunProcess(python, {QStringLiteral("-c"), script, m_serviceName, QLatin1String(bus::kFactoryPath),
                          QLatin1String(bus::kFactoryInterface), QLatin1String(bus::kObjectInterface)});
  // A missing dbus module skips the test instead of failing it.
  if (run.exitCode != 0 && run.err.contains(QLatin1String("No module named 'dbus'")))
    GTEST_SKIP() << "python3-dbus is not installed";
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // A no-break space is not white space to the object: only the blanks around it go.
  EXPECT_EQ(run.out.trimmed(), QStringLiteral("22 8 [\u00a0홍길동]"));
  // Release() in the script must leave nothing held on the server.
  EXPECT_TRUE(ServeUntilAllReleased());
}

}  // namespace
