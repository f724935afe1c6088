#pragma once
// What the tests of the client object share: a program folder whose settings point the broker at a
// fake service, a reference database with one pair rule, the three classes served on the session bus
// from the test's main thread (the program's UI thread), fakes of the shell, the result windows and the
// look-up dialogs, and a billing program's side: a worker thread that drives the objects through the
// client library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/ServerLock.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/AutomationServer.h"
#include "check/hosts/LookupDialogs.h"
#include "check/hosts/ResultWindowHost.h"
#include "check/objects/QuvaDurClasses.h"
#include "core/logs/DurLogger.h"
#include "core/records/DurTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "core/store/DurDb.h"
#include "core/store/TableStatements.h"
#include "net/certificates/CertAccess.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/program/ShellServices.h"
#include "net/transport/DurItem.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"
#include "tests/check/CheckTestSupport.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/BusServing.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"

namespace tvxtest {

using automation::ObjectRef;
using automation::Variant;

// The shell as the client object sees it: records what it was asked and answers by script.
class FakeShell : public net::ShellServices {
 public:
  int StartSyncUser(const std::string& reason) override {
    syncReasons.push_back(reason);
    return syncAnswer;
  }
  void SetResendTimer(unsigned periodMs) override { resendPeriods.push_back(periodMs); }
  int StartRetransmit(const std::string& reason) override {
    retransmitReasons.push_back(reason);
    return retransmitAnswer;
  }
  int TransmitAlimi() override {
    ++alimiRequests;
    return alimiAnswer;
  }
  bool OpenPortalPage(const std::string& menuId) override {
    portalPages.push_back(menuId);
    return portalOpens;
  }
  bool OpenHelpTopic(const std::string& topicPath) override {
    helpTopics.push_back(topicPath);
    return helpOpens;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  int syncAnswer = 16000;
  int retransmitAnswer = 0;
  int alimiAnswer = 0;
  bool portalOpens = true;
  bool helpOpens = true;
  std::vector<std::string> syncReasons;
  std::vector<unsigned> resendPeriods;
  std::vector<std::string> retransmitReasons;
  int alimiRequests = 0;
  std::vector<std::string> portalPages;
  std::vector<std::string> helpTopics;
  std::vector<std::string> messages;
};

// The result windows: answers with a scripted code after letting the test edit the findings.
class ScriptedResultWindows : public check::ResultWindowHost {
 public:
  struct Shown {
    check::ResultWindowRequest request;  // `results` is not valid after the call
    int findings = 0;
  };
  int ShowModal(check::ResultWindowRequest& request) override {
    shown.push_back({request, request.results->list.GetCount()});
    if (edit)
      edit(*request.results);
    return answer;
  }
  int answer = check::ResultWindowHost::kConfirmed;
  std::function<void(check::C점검결과모음&)> edit;
  std::vector<Shown> shown;
};

// The look-up windows: record what they were opened with and answer by script.
class FakeLookups : public check::LookupDialogs {
 public:
  int SelectMediHistory(const std::string& juminNo, const std::string& issueAdmin,
                        const std::string& licenseNo) override {
    opened.push_back("select " + juminNo + "|" + issueAdmin + "|" + licenseNo);
    return answer;
  }
  int RunMediHistory(const std::string& juminNo, const std::string& issueAdmin, const std::string& licenseNo,
                     const std::string& emergencyFlag) override {
    opened.push_back("history " + emergencyFlag + " " + juminNo + "|" + issueAdmin + "|" + licenseNo);
    return answer;
  }
  int InquireAllergy(const std::string& juminNo, const std::string& issueAdmin,
                     const std::string& licenseNo) override {
    opened.push_back("allergy " + juminNo + "|" + issueAdmin + "|" + licenseNo);
    return answer;
  }
  bool ShowMediInfo(const std::u16string& drugCode) override {
    opened.push_back("drug " + plat::Utf16ToUtf8(drugCode));
    return true;
  }
  int ShowDrugSearch() override {
    opened.push_back("drug search");
    return answer;
  }
  int answer = 0;
  std::vector<std::string> opened;
};

// One finding row of the service (41 wire fields) about a drug and a counterpart drug.
inline std::vector<std::string> ServiceFinding(const std::string& serial, const std::string& drug,
                                               const std::string& ingredient, const std::string& kind,
                                               const std::string& grade, const std::string& message,
                                               const std::string& managementNo = "") {
  std::vector<std::string> row = {serial, drug, drug + " 정", ingredient, "성분", "1.0000", "3.000", "3"};
  for (const std::string& f : {kind, std::string("S"), grade, plat::Utf8ToCp949(message), std::string(),
                               std::string(), std::string()})
    row.push_back(f);
  row.push_back("M");
  for (int i = 0; i < 16; ++i)
    row.push_back("");
  row.push_back("1");  // DP_MDS_SNO_TP_CD
  for (const char* f : {"649800020", "마바정", "333001ATB", "마바성분", "1.0000", "2.000", "5"})
    row.push_back(plat::Utf8ToCp949(f));
  row.push_back(managementNo);
  return row;
}

// Status '2': the findings the request carried (its third table), then the service's own rows.
inline Reply EchoFindings(WireTable own = {}) {
  Reply reply = Reply::Status('2');
  reply.transform = [own = std::move(own)](const ReceivedMessage& msg, std::string) {
    WireTable table = msg.tables.size() >= 3 ? msg.tables[2] : WireTable();
    table.insert(table.end(), own.begin(), own.end());
    return EncodeBody({table});
  };
  return reply;
}

// The index of a header field in the wire row of a check request (41 fields).
inline size_t HeaderFieldIndex(std::string core::C처방전정보::*field) {
  core::C점검일반 header;
  header.prescription.*field = "\x7f";
  core::CStringArrayA row;
  header.ToRow(row);
  for (int i = 0; i < row.GetSize(); ++i) {
    if (row.GetAt(i) == "\x7f")
      return static_cast<size_t>(i);
  }
  return 0;
}

class ClientBusTest : public CheckObjectTest {
 protected:
  // The two drugs of the sample prescription and their ingredients; a pair rule joins them.
  static constexpr const char* kDrugA = "641900010";
  static constexpr const char* kDrugB = "642100020";
  static constexpr const char* kIngredientA = "111001ATB";
  static constexpr const char* kIngredientB = "222001ATB";

  void SetUp() override {
    EnsureQtApp();
    WriteSettings();
    CheckObjectTest::SetUp();
    core::g_durLogger.SetSink(m_log);
    m_ref = std::make_unique<ReferenceDbFixture>(core::g_cfgDur->m_strRefDbPathUtf8);
    net::SetShellServices(&m_shell);
    check::SetResultWindowHost(&m_windows);
    net::g_bUnsentMode = false;
    core::g_strAdminCodeA.Set("");
    ResetLocalDatabase();

    static std::atomic<int> counter{0};
    m_serviceName =
        QStringLiteral("kr.quva.ClientTest.p%1.t%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_connectionName = m_serviceName + QStringLiteral(".server");
    m_connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName));
    ASSERT_TRUE(m_connection->isConnected()) << "no session bus";
    check::RegisterQuvaDurClasses(m_classes);
    m_server = std::make_unique<automation::bus::AutomationServer>(*m_connection, m_classes);
    ASSERT_TRUE(m_server->Start(m_serviceName));
  }

  void TearDown() override {
    m_server.reset();
    m_connection.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
    net::SetShellServices(nullptr);
    check::SetResultWindowHost(nullptr);
    check::SetLookupDialogs(nullptr);
    net::SetCertAccess(nullptr);
    core::g_durLogger.SetSink(nullptr);
    net::g_bUnsentMode = false;
    core::g_cfgDur.Publish(core::CDurCfg());
  }

  // tarvenix.ini and Sched.ini of the test's program folder; extra lines go to [Option] (where they
  // come first, the first of two equal keys counts).
  void WriteSettings(const std::string& options = "", int port = -1) {
    m_home.write("tarvenix.ini",
                 "[Server]\nTimeOut=3000\nTimeOut_Connect=5000\n[Broker]\nBroker=1\n"
                 "BRO_Host1=127.0.0.1\nBRO_Port1=" +
                     std::to_string(port < 0 ? m_service.Port() : port) + "\n[Option]\n" + options +
                     "Standard_Result_Window=0\n[Log]\nLog=1\n");
    m_home.write("Sched.ini", "[SendDur]\nRetryCycle=7\n");
  }
  void Reconfigure(const std::string& options, int port = -1) {
    WriteSettings(options, port);
    ASSERT_TRUE(core::g_cfgDur.Initialize());
  }

  // A new main database with the tables that the program's start creates.
  void ResetLocalDatabase() {
    const std::string path = core::g_cfgDur->m_strLocalDbPathUtf8;
    std::remove(path.c_str());
    core::CDurDb db;
    ASSERT_TRUE(db.Open());
    for (const core::CDurTableDef* def : {&core::g_tblDurPrsc, &core::g_tblDurMedi, &core::g_tblDurResult})
      ASSERT_TRUE(core::CreateTableIfMissing(db, *def));
    db.Close();
  }

  void PairRule(const std::string& grade) {
    m_ref->Insert("TB_PAIR", {{"CMPT_A", kIngredientA},
                              {"CMPT_B", kIngredientB},
                              {"NUM", "1"},
                              {"CND", "1"},
                              {"GRD", grade},
                              {"MSG", "병용금기 시험"}});
  }

  // Runs `client` on a worker thread as the billing program while this thread serves the bus.
  void RunClient(const std::function<void()>& client) { RunClientServing(client); }

  // Runs a program to its end while this thread serves the bus.
  using ProcessResult = tvxtest::ProcessResult;
  static ProcessResult RunProcess(const QString& program, const QStringList& args) {
    return RunProcessServing(program, args);
  }

  struct Objects {
    std::shared_ptr<quvadur::ClientSession> session;
    ObjectRef client, prescription, results;
  };
  // Worker thread: a session with a client, a filled prescription of the two drugs, a result set.
  Objects Connect(const std::vector<std::pair<const char16_t*, std::u16string>>& overrides = {}) {
    Objects o;
    o.session = quvadur::ClientSession::Connect(m_serviceName);
    EXPECT_EQ(o.session->CreateObject(u"QuvaDur.Client", o.client), automation::kOk);
    EXPECT_EQ(o.session->CreateObject(u"QuvaDur.Prescription", o.prescription), automation::kOk);
    EXPECT_EQ(o.session->CreateObject(u"QuvaDur.ResultSet", o.results), automation::kOk);
    std::vector<std::pair<const char16_t*, std::u16string>> fields(std::begin(kSampleHeader),
                                                                   std::end(kSampleHeader));
    fields.push_back({u"MakerIssueAdmin", u"22822222"});
    fields.push_back({u"MakerLic", u"54321"});
    for (const auto& [name, value] : overrides) {
      bool replaced = false;
      for (auto& f : fields) {
        if (std::u16string(f.first) == name) {
          f.second = value;
          replaced = true;
        }
      }
      if (!replaced)
        fields.push_back({name, value});
    }
    for (const auto& [name, value] : fields)
      EXPECT_EQ(quvadur::PutProperty(*o.prescription, name, Variant(value)), automation::kOk)
          << plat::Utf16ToUtf8(name);
    AddDrug(o, kDrugA, kIngredientA);
    AddDrug(o, kDrugB, kIngredientB);
    return o;
  }
  static void AddDrug(Objects& o, const char* code, const char* ingredient) {
    Variant result;
    EXPECT_EQ(quvadur::CallMember(*o.prescription, u"AddMedicine",
                                  {int32_t{3}, plat::Utf8ToUtf16(code), u"약", plat::Utf8ToUtf16(ingredient),
                                   u"성분", 1.0f, 3.0f, int32_t{3}, u"A", u"1", u""},
                                  &result),
              automation::kOk);
    EXPECT_EQ(result.I4(), 0);
  }
  // Worker thread: a member's result.
  static Variant Invoke(const ObjectRef& object, const char16_t* name, std::vector<Variant> args = {}) {
    Variant result;
    automation::ErrorInfo error;
    const automation::HRESULT hr = quvadur::CallMember(*object, name, std::move(args), &result, &error);
    EXPECT_EQ(hr, automation::kOk) << plat::Utf16ToUtf8(name) << " " << automation::HrText(hr);
    return result;
  }
  static int32_t Code(const ObjectRef& object, const char16_t* name, std::vector<Variant> args = {}) {
    const Variant v = Invoke(object, name, std::move(args));
    return v.type() == automation::VarType::I4 ? v.I4() : -999999;
  }
  static std::u16string Text(const ObjectRef& object, const char16_t* name) {
    const Variant v = Invoke(object, name);
    return v.type() == automation::VarType::BStr ? v.BStr() : u"<not text>";
  }
  // The findings of a result set as "type level message", read through the interface.
  static std::vector<std::string> Findings(const ObjectRef& results) {
    std::vector<std::string> out;
    Invoke(results, u"RewindResult");
    while (Invoke(results, u"NextResult").Bool()) {
      out.push_back(plat::Utf16ToUtf8(Text(results, u"ExamTypeCD")) + " " +
                    std::string(1, static_cast<char>(Invoke(results, u"Level").I4())) + " " +
                    plat::Utf16ToUtf8(Text(results, u"Message")));
    }
    return out;
  }

  // Main thread: rows of the unsent store as "failure code, resend mark, request mark".
  std::vector<std::string> StoredChecks() {
    std::vector<std::string> out;
    core::CppSQLite3DB db;
    db.open(core::g_cfgDur->m_strLocalDbPathUtf8);
    if (!db.tableExists("DUR_PRSC"))
      return out;
    for (auto q =
             db.execQuery("SELECT substr(CPMD_ADM_NM, 3, 5), RE_SND_IN_EXM_CD, REQ_EXM_TP_CD FROM DUR_PRSC "
                          "ORDER BY PRSC_KEY");
         !q.eof(); q.nextRow())
      out.push_back(q.getStringField(0) + " " + q.getStringField(1) + " " + q.getStringField(2));
    return out;
  }

  // Main thread: the grant numbers of the cancellations kept for the service, in the order kept.
  std::vector<std::string> KeptCancels() {
    std::vector<std::string> out;
    core::CppSQLite3DB db;
    db.open(core::g_cfgDur->m_strLocalDbPathUtf8);
    if (!db.tableExists("DUR_PRSC_CANCEL"))
      return out;
    for (auto q = db.execQuery("SELECT PRSC_GRANT_NO FROM DUR_PRSC_CANCEL ORDER BY PRSC_KEY"); !q.eof();
         q.nextRow())
      out.push_back(q.getStringField(0));
    return out;
  }

  FakeService m_service;
  std::shared_ptr<RecordingSink> m_log = std::make_shared<RecordingSink>();
  std::unique_ptr<ReferenceDbFixture> m_ref;
  FakeShell m_shell;
  ScriptedResultWindows m_windows;
  QString m_serviceName;
  QString m_connectionName;
  std::unique_ptr<QDBusConnection> m_connection;
  automation::ClassRegistry m_classes;
  std::unique_ptr<automation::bus::AutomationServer> m_server;
};

}  // namespace tvxtest
