// The bridge as a clinic has it: a fresh Wine prefix (made once for all the cases, in a temporary
// folder), registered with tarvenix-wine register, in which Windows billing programs in miniature (a
// MinGW program, late-bound, early-bound by the registered type library, and through the standard
// proxy of the interfaces; a script run by Wine's cscript) run the sample check against the real
// program on a private bus and answer exactly what the native command-line client answers; failures
// too. Two of them at once are both served; a program of a later session serves what is started in it;
// the installed command registers the installed bridge, which serves as the build's does; unregister
// takes the classes away again; and a billing program killed while it holds objects leaves no process in
// the prefix within 60 s and no object in the program.
//
// Skipped (77) where the bridge's Windows half is not built or Wine is not installed, outside CI; under
// CI that fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <QProcess>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "check/objects/QuvaDurClasses.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"
#include "tests/support/programs/HelperProcess.h"
#include "tests/wine/support/ProgramForBridge.h"
#include "tests/wine/support/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

using Ran = tvxtest::WineRun;
constexpr int kBoundMs = tvxtest::WinePrefix::kBoundMs;

// The prefix of the whole run.
class Prefix : public ::testing::Environment, public tvxtest::WinePrefix {
 public:
  void SetUp() override {
    std::string failure;
    ASSERT_TRUE(Make(failure)) << failure;
  }
  void TearDown() override { End(); }
};

Prefix* g_prefix = nullptr;

QStringList Strings(const std::vector<std::string>& words) {
  QStringList list;
  for (const std::string& word : words)
    list << QString::fromStdString(word);
  return list;
}

// The processes of the program `exe` that reach the session bus at `bus` (Wine starts a Linux program as
// no child of its own, and the bus starts a program as none of the test's: each is known by its bus).
std::vector<pid_t> ProcessesOn(const std::string& exe, const QString& bus) {
  std::vector<pid_t> found;
  const std::string wanted = "DBUS_SESSION_BUS_ADDRESS=" + bus.toStdString();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    fs::path path = fs::read_symlink(entry.path() / "exe", ec);
    if (ec || path != fs::path(exe))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
    for (const std::string& variable : tvxtest::EnvironmentOf(pid)) {
      if (variable == wanted)
        found.push_back(pid);
    }
  }
  return found;
}

// Commands written as one line, each word an argument.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Reads the output of a running `process` until `count` lines were `line` (other lines are dropped);
// false when it ended or printed nothing for the bound first.
bool ReadLines(QProcess& process, const char* line, int count) {
  while (count > 0 && (process.canReadLine() || process.waitForReadyRead(kBoundMs))) {
    while (count > 0 && process.canReadLine())
      count -= process.readLine() == line ? 1 : 0;
  }
  return count == 0;
}

std::vector<pid_t> HelpersOn(const QString& bus) {
  return ProcessesOn(TVX_WINE_DIR "/tarvenix-wine-helper", bus);
}

class WineBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_at.program.Start()) << m_at.program.Failure(); }

  QString Bus() const { return m_at.program.BusAddress(); }

  // The native client's answers to commands.
  Ran Native(const std::vector<std::string>& commands) {
    return g_prefix->Run(QStringList{QStringLiteral(TVX_QUVADUR)} + Strings(commands), Bus());
  }
  // The Windows client's, bound as `binding` says ("", "--early" or "--marshal").
  Ran Windows(const std::string& binding, const std::vector<std::string>& commands) {
    QStringList command{QStringLiteral("wine"), QLatin1String(tvxtest::kWineClient)};
    if (!binding.empty())
      command << QString::fromStdString(binding);
    return g_prefix->Run(command + Strings(commands), Bus());
  }

  tvxtest::ProgramForBridge m_at;
};

TEST_F(WineBridgeTest, TheSampleCheckAnswersAsForANativeClient) {
  const Ran native = Native(tvxtest::SampleCheckCommands());
  ASSERT_EQ(native.code, 0) << native.err;
  ASSERT_NE(native.out.find("c.Check = I4:0\n"), std::string::npos) << native.out;
  ASSERT_NE(native.out.find("r.NextResult = Bool:True\n"), std::string::npos) << "no finding\n" << native.out;
  struct Case {
    const char* binding;
    const char* integer;
  } const cases[] = {{"", "i2"}, {"--early", "i4"}, {"--marshal", "i4"}};
  for (const Case& c : cases) {
    const Ran ran = Windows(c.binding, tvxtest::SampleCheckCommands(c.integer));
    EXPECT_EQ(ran.code, 0) << c.binding << "\n" << ran.err;
    EXPECT_EQ(ran.out, native.out) << "bound " << c.binding;
  }
}

TEST_F(WineBridgeTest, AScriptChecksAsANativeClient) {
  std::vector<std::string> commands = tvxtest::SampleCheckCommands();
  const Ran native = Native(commands);
  ASSERT_EQ(native.code, 0) << native.err;
  automation::ObjectRef client;
  auto session = m_at.program.Connect();
  ASSERT_EQ(session->CreateObject(u"QuvaDur.Client", client), 0);
  automation::ErrorInfo readOnly;
  quvadur::PutProperty(*client, u"LastErrorMsg", automation::Variant(u"x"), &readOnly);

  const QString answers = g_prefix->Folder() + QStringLiteral("/script-answers.txt");
  QStringList arguments{QStringLiteral("wine"), QStringLiteral("cscript"), QStringLiteral("//nologo"),
                        tvxtest::WinePrefix::Windows(QStringLiteral(TVX_WINE_SCRIPT)),
                        tvxtest::WinePrefix::Windows(answers)};
  for (const auto& [name, value] : tvxtest::kSampleHeader)
    arguments << QString::fromStdU16String(name) + QLatin1Char('=') + QString::fromStdU16String(value);
  // The arguments of AddMedicine as the sample's commands give them.
  for (size_t i = 0; i + 13 <= commands.size(); ++i) {
    if (commands[i] == "call" && commands[i + 1] == "p.AddMedicine") {
      QStringList values;
      for (size_t k = i + 2; k < i + 13; ++k) {
        const std::string& word = commands[k];
        const size_t colon = word.find(':');
        values << QString::fromStdString(colon == std::string::npos ? word : word.substr(colon + 1));
      }
      arguments << QStringLiteral("medicine=") + values.join(QLatin1Char('|'));
    }
  }
  const Ran ran = g_prefix->Run(arguments, Bus());
  ASSERT_EQ(ran.code, 0) << ran.err;
  QFile file(answers);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the script wrote no answers\n" << ran.out << ran.err;
  const QByteArray bytes = file.readAll();
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  text.remove(QChar(0xFEFF)).remove(QLatin1Char('\r'));
  const std::string expected = native.out + "unknown member = 438\nread-only put = 383 " +
                               plat::Utf16ToUtf8(readOnly.description) + "\n";
  EXPECT_EQ(text.toStdString(), expected);
}

// The registered type library as a developer's tools read it is the program's own description: the
// library's identity and its types in the description's order (the three dispatch interfaces, each with
// a function for every member and property get or put, the alias and its enumeration); its help strings
// are in the ANSI code page (CP949), which the system's reader takes them for, as on a Korean system.
TEST_F(WineBridgeTest, TheRegisteredTypeLibraryIsTheProgramsDescription) {
  const automation::TypeLibrary& library = check::QuvaDurTypeLibrary();
  char identity[64];
  std::snprintf(identity, sizeof identity, " %u.%u lcid 0x%04x\n", library.majorVersion, library.minorVersion,
                library.lcid);
  std::string expected = "library " + plat::Utf16ToUtf8(library.name) + identity;
  for (size_t i = 0; i < library.types.size(); ++i) {
    expected += "type " + std::to_string(i) + " = ";
    if (auto* iface = std::get_if<automation::InterfaceDescription>(&library.types[i]))
      expected += plat::Utf16ToUtf8(iface->name) + " dispinterface " + std::to_string(iface->members.size());
    else if (auto* alias = std::get_if<automation::AliasDescription>(&library.types[i]))
      expected += plat::Utf16ToUtf8(alias->name) + " alias";
    else if (auto* e = std::get_if<automation::EnumDescription>(&library.types[i]))
      expected += plat::Utf16ToUtf8(e->name) + " enum " + std::to_string(e->values.size());
    expected += "\n";
  }
  const Ran ran = Windows("", {"typelib"});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.out, expected);

  std::ifstream file(TVX_WINE_DIR "/x86_64-windows/QuvaDur.tlb", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> helpStrings{library.helpString};
  for (const auto& member : std::get<automation::InterfaceDescription>(library.types[0]).members)
    helpStrings.push_back(member.helpString);
  for (const std::u16string& help : helpStrings) {
    if (help.empty())
      continue;
    EXPECT_NE(bytes.find(plat::Utf16ToCp949(help)), std::string::npos) << plat::Utf16ToUtf8(help);
    EXPECT_EQ(bytes.find(plat::Utf16ToUtf8(help)), std::string::npos)
        << plat::Utf16ToUtf8(help) << " in UTF-8";
  }
}

// A failed call answers the client with the result code and the texts the program gives a native
// client: an unknown name, a put on a read-only property, an argument that cannot be converted.
TEST_F(WineBridgeTest, FailuresAnswerAsForANativeClient) {
  const std::vector<std::string> failures[] = {
      {"new", "c", "QuvaDur.Client", "call", "c.NoSuchMember"},
      {"new", "c", "QuvaDur.Client", "set", "c.LastErrorMsg", "x"},
      {"new", "c", "QuvaDur.Client", "call", "c.ShowHelp", "str:not a number"},
  };
  for (const auto& commands : failures) {
    const Ran native = Native(commands);
    ASSERT_EQ(native.code, 1) << native.err;
    for (const char* binding : {"", "--early"}) {
      const Ran ran = Windows(binding, commands);
      EXPECT_EQ(ran.code, 1) << binding;
      EXPECT_EQ(ran.err, native.err) << binding;
    }
  }
}

// An array whose bounds announce more elements than the bus carries ((2^32 - 1)^2 here, in a descriptor
// that holds none) is refused as the client library refuses arguments larger than the bus carries,
// before the library takes memory for its elements; the program goes on.
TEST_F(WineBridgeTest, AnArrayLongerThanTheBusCarriesIsRefusedBeforeItTakesMemory) {
  const Ran ran =
      Windows("", Words("new p QuvaDur.Prescription try set p.PatNm vastarray get p.CountMedicine"));
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.out, "failed: PatNm: 0x80070057\np.CountMedicine = I4:0\n");
}

// While the library writes a long request (a text of 12 MiB, which the program refuses as too large)
// and waits for room in the socket (its helper is stopped meanwhile, so that it surely waits), the
// billing program's thread serves its window messages, whose handlers drop objects: each release
// follows the request whole, and every answer is the one the program gives.
TEST_F(WineBridgeTest, ReleasesByMessagesDuringALongRequestFollowIt) {
  const int before = m_at.Released();
  QProcess billing;
  g_prefix->Prepare(billing, Bus());
  billing.start(
      QStringLiteral("wine"),
      QStringList{QLatin1String(tvxtest::kWineClient)} +
          Strings(Words("new c QuvaDur.Client new p QuvaDur.Prescription set p.PatNm str:홍길동 "
                        "new a QuvaDur.Prescription new b QuvaDur.ResultSet new d QuvaDur.Client pause "
                        "release-by-messages a b d try set p.PatNm long:6291456:a get p.PatNm "
                        "get c.SavedLocal")));
  ASSERT_TRUE(ReadLines(billing, "paused\n", 1)) << billing.readAllStandardError().toStdString();
  const std::vector<pid_t> helpers = HelpersOn(Bus());
  ASSERT_EQ(helpers.size(), 1u);
  struct Stopped {
    explicit Stopped(pid_t pid) : pid(pid) { kill(pid, SIGSTOP); }
    ~Stopped() { kill(pid, SIGCONT); }
    pid_t pid;
  };
  {
    Stopped stopped(helpers[0]);
    billing.write("\n");
    EXPECT_TRUE(ReadLines(billing, "released by a message\n", 3)) << "the messages were not served";
  }
  ASSERT_TRUE(billing.waitForFinished(kBoundMs)) << "the program hangs";
  EXPECT_EQ(billing.exitCode(), 0) << billing.readAllStandardError().toStdString();
  EXPECT_EQ(billing.readAllStandardOutput().toStdString(),
            "released by messages during the call: 3 of 3\nfailed: PatNm: 0x80070057\n"
            "p.PatNm = BSTR:홍길동\nc.SavedLocal = Bool:False\n");
  EXPECT_TRUE(m_at.WaitForReleased(before + 5, kBoundMs)) << m_at.Released() - before << " of 5 released";
}

// A billing program keeps its objects while what served them ends: tarvenix restarts (its self-update
// restarts it; after a crash the bus starts the next), or the program's helper ends. The first objects
// it makes afterwards work; the old ones answer RPC_E_DISCONNECTED at once, never the new ones' data,
// and dropping them leaves the new ones working.
TEST_F(WineBridgeTest, ObjectsKeptAcrossTheEndOfWhatServedThemHarmNothing) {
  struct Case {
    const char* what;
    std::function<void()> end;
  } const cases[] = {
      {"tarvenix restarts",
       [this] {
         ASSERT_EQ(m_at.program.Terminate(), 0);
         ASSERT_TRUE(m_at.program.Start()) << m_at.program.Failure();
       }},
      {"the helper ends",
       [this] {
         const std::vector<pid_t> helpers = HelpersOn(Bus());
         ASSERT_EQ(helpers.size(), 1u);
         kill(helpers[0], SIGKILL);
         for (int i = 0; i < 300 && !HelpersOn(Bus()).empty(); ++i)
           QThread::msleep(10);
       }},
  };
  const std::vector<std::string> commands = Words(
      "new c QuvaDur.Client new p QuvaDur.Prescription set p.PatNm str:홍길동 pause "
      "new c2 QuvaDur.Client new p2 QuvaDur.Prescription set p2.PatNm str:김철수 "
      "try get p.PatNm try set p.PatNm str:이영희 release p release c get p2.PatNm get c2.SavedLocal");
  for (const Case& c : cases) {
    QProcess billing;
    g_prefix->Prepare(billing, Bus());
    billing.start(QStringLiteral("wine"),
                  QStringList{QLatin1String(tvxtest::kWineClient)} + Strings(commands));
    ASSERT_TRUE(ReadLines(billing, "paused\n", 1)) << c.what << "\n"
                                                   << billing.readAllStandardError().toStdString();
    c.end();
    billing.write("\n");
    ASSERT_TRUE(billing.waitForFinished(kBoundMs)) << c.what;
    EXPECT_EQ(billing.exitCode(), 0) << c.what << "\n" << billing.readAllStandardError().toStdString();
    EXPECT_EQ(billing.readAllStandardOutput().toStdString(),
              "failed: PatNm: 0x80010108\nfailed: PatNm: 0x80010108\np2.PatNm = BSTR:김철수\n"
              "c2.SavedLocal = Bool:False\n")
        << c.what;
  }
}

// A prefix without the drive Z: (its administrator took the machine's root away from its programs): the
// registration names the files by their Unix paths, and the bridge serves from there, late-bound and
// early-bound.
TEST_F(WineBridgeTest, APrefixWithoutADriveForTheRootIsServed) {
  const std::string drive = (g_prefix->Path() + QStringLiteral("/dosdevices/z:")).toStdString();
  struct DriveAway {
    explicit DriveAway(std::string path) : path(std::move(path)) {
      fs::rename(this->path, this->path + ".away");
    }
    ~DriveAway() {
      fs::rename(path + ".away", path);
      g_prefix->Register(QStringLiteral("register"));
    }
    std::string path;
  } away(drive);
  const Ran registered = g_prefix->Register(QStringLiteral("register"));
  ASSERT_EQ(registered.code, 0) << registered.err;
  for (const char* binding : {"", "--early"}) {
    const Ran ran = Windows(binding, {"new", "c", "QuvaDur.Client", "get", "c.SavedLocal"});
    EXPECT_EQ(ran.code, 0) << binding << "\n" << ran.err;
    EXPECT_EQ(ran.out, "c.SavedLocal = Bool:False\n") << binding;
  }
}

// Two billing programs in the prefix at once, each checking while the other's check waits for the
// service: both are served, each answered as a native client.
TEST_F(WineBridgeTest, TwoBillingProgramsAtOnceAreBothServed) {
  const Ran native = Native(tvxtest::SampleCheckCommands());
  ASSERT_EQ(native.code, 0) << native.err;
  tvxtest::Reply slow = tvxtest::EchoedFindings();
  slow.delayMs = 1500;
  m_at.service.Script().On("N0100", slow);
  QProcess first, second;
  for (QProcess* process : {&first, &second}) {
    g_prefix->Prepare(*process, Bus());
    process->start(QStringLiteral("wine"), QStringList{QLatin1String(tvxtest::kWineClient)} +
                                               Strings(tvxtest::SampleCheckCommands("i2")));
  }
  for (QProcess* process : {&first, &second}) {
    ASSERT_TRUE(process->waitForFinished(kBoundMs));
    EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    EXPECT_EQ(process->readAllStandardOutput().toStdString(), native.out);
  }
  EXPECT_EQ(m_at.service.Script().Received("N0100").size(), 3u);
}

// The session ends and another begins (its own bus, whose program does not run yet): a billing program
// started in the new one has the bus start the new program, which serves it; nothing of the old one
// answers.
TEST_F(WineBridgeTest, ABillingProgramIsServedByItsOwnSessionsProgram) {
  const std::vector<std::string> commands{"new",          "c",   "QuvaDur.Client", "set", "c.AdminCode",
                                          "str:11112222", "get", "c.AdminCode"};
  ASSERT_EQ(Windows("", commands).code, 0);
  ASSERT_EQ(m_at.program.Terminate(), 0);

  tvxtest::ProgramForBridge later;
  ASSERT_TRUE(later.program.Launch({QStringLiteral("-Regserver")})) << later.program.Failure();
  ASSERT_EQ(later.program.WaitForExit(), 0) << "the program did not register itself on the new bus";
  const Ran ran = g_prefix->Run(
      QStringList{QStringLiteral("wine"), QLatin1String(tvxtest::kWineClient)} + Strings(commands),
      later.program.BusAddress());
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.out, "c.AdminCode = BSTR:11112222\n");
  EXPECT_TRUE(later.WaitForReleased(1, kBoundMs)) << "the later program served nothing";
  const std::vector<pid_t> started =
      ProcessesOn(tvxtest::RunningTarvenix::ProgramPath(), later.program.BusAddress());
  EXPECT_EQ(started.size(), 1u) << "the bus did not start the program";
  for (pid_t pid : started)
    kill(pid, SIGTERM);
  for (int i = 0;
       i < 300 && !ProcessesOn(tvxtest::RunningTarvenix::ProgramPath(), later.program.BusAddress()).empty();
       ++i)
    QThread::msleep(100);
}

// The installed files (the install rules of the packages tarvenix and tarvenix-wine, laid into a folder of
// the test): the installed command registers the installed bridge, whose helper finds the installed
// client library, and a billing program is served through them.
TEST_F(WineBridgeTest, TheInstalledCommandRegistersTheInstalledBridge) {
  const QString root = g_prefix->Folder() + QStringLiteral("/installed");
  for (const char* component : {"tarvenix", "wine"}) {
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), root);
    install.setProcessEnvironment(env);
    install.start(QStringLiteral(TVX_CMAKE), {QStringLiteral("--install"), QStringLiteral(TVX_BUILD_DIR),
                                              QStringLiteral("--component"), QString::fromLatin1(component)});
    ASSERT_TRUE(install.waitForFinished(kBoundMs) && install.exitCode() == 0)
        << install.readAllStandardError().toStdString();
  }
  const QString command = root + QStringLiteral(TVX_INSTALL_PREFIX "/bin/tarvenix-wine");
  const Ran registered = g_prefix->Run({command, QStringLiteral("register")}, {});
  ASSERT_EQ(registered.code, 0) << registered.err;
  const Ran ran = Windows("", {"new", "c", "QuvaDur.Client", "get", "c.SavedLocal"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.out, "c.SavedLocal = Bool:False\n");
  // The build's registration again, for the cases that follow.
  ASSERT_EQ(g_prefix->Register(QStringLiteral("register")).code, 0);
}

TEST_F(WineBridgeTest, UnregisterTakesTheClassesAwayAndRegisterBringsThemBack) {
  const std::vector<std::string> commands{"new", "c", "QuvaDur.Client", "get", "c.SavedLocal"};
  ASSERT_EQ(g_prefix->Register(QStringLiteral("unregister")).code, 0);
  const Ran gone = Windows("", commands);
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.err, "quvadur: new QuvaDur.Client: 0x800401F3\n");  // CO_E_CLASSSTRING: no such ProgID
  const Ran registered = g_prefix->Register(QStringLiteral("register"));
  ASSERT_EQ(registered.code, 0) << registered.err;
  const Ran back = Windows("--early", commands);
  EXPECT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(back.out, "c.SavedLocal = Bool:False\n");
}

// Killed while it holds the program's objects: within 60 s no process is left in the prefix (Wine's own
// end with its last program) nor any of the bridge, and the program has released the objects.
TEST_F(WineBridgeTest, AKilledBillingProgramLeavesNothingBehind) {
  const int before = m_at.Released();
  QProcess billing;
  g_prefix->Prepare(billing, Bus());
  std::vector<std::string> commands = tvxtest::SampleCheckCommands();
  commands.push_back("wait");
  billing.start(QStringLiteral("wine"), QStringList{QLatin1String(tvxtest::kWineClient)} + Strings(commands));
  bool ready = false;
  while (!ready && billing.waitForReadyRead(kBoundMs)) {
    while (billing.canReadLine())
      ready = ready || billing.readLine() == "ready\n";
  }
  ASSERT_TRUE(ready) << billing.readAllStandardError().toStdString();
  ASSERT_EQ(HelpersOn(Bus()).size(), 1u) << "no helper serves the billing program";
  billing.kill();
  billing.waitForFinished();

  const Ran ended = g_prefix->Run({QStringLiteral("wineserver"), QStringLiteral("-w")}, {}, 60000);
  EXPECT_EQ(ended.code, 0) << "the prefix's processes did not end within 60 s";
  EXPECT_TRUE(HelpersOn(Bus()).empty()) << "the helper of the killed program is still running";
  EXPECT_TRUE(m_at.WaitForReleased(before + 3, kBoundMs)) << m_at.Released() - before << " of 3 released";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string missing = tvxtest::WinePrefix::Missing();
  if (!missing.empty()) {
    if (std::getenv("CI")) {
      std::fprintf(stderr, "wine bridge test: %s (scripts/setup installs what it needs)\n", missing.c_str());
      return 1;
    }
    std::printf("wine bridge test: skipped: %s (scripts/setup installs what it needs)\n", missing.c_str());
    return 77;
  }
  g_prefix = new Prefix;
  ::testing::AddGlobalTestEnvironment(g_prefix);
  return RUN_ALL_TESTS();
}
