/*
 * Checks server registration against the files it writes. RegisterServer puts a bus service file
 * and an introspection document under XDG_DATA_HOME, and UnregisterServer removes them.
 * TypeLibraryIntrospection turns a type library and a class registry into interface XML whose
 * annotations carry ids, types, help strings, classes, aliases and enumerations. The fixture
 * points XDG_DATA_HOME at a temporary directory for each test, and ReadAnnotations flattens the
 * XML into one line per annotation so tests can look for single facts. The last test runs a
 * private bus daemon that reads the written service file and starts the server on the first call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "automation/dbus/BusNames.h"
#include "automation/dbus/InterfaceXml.h"
#include "automation/dbus/ServiceRegistration.h"
#include "tests/automation/support/BusFixture.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace automation::bus;

// Returns the whole file as UTF-8, or an empty string if the file cannot be opened. A missing file
// therefore compares unequal to any non-empty expected content instead of aborting the test.
QString ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every annotation of an introspection document as "interface[/member[/arg]] name=value", and the
// interface names in document order.
struct Annotations {
  // One entry per annotation element, prefixed by the names of the interface, the method or
  // property, and the arg that enclose it.
  QStringList lines;
  // The names of interface elements, in document order.
  QStringList interfaces;
  // The reader's error text; it stays empty when the document parsed.
  QString error;
};

Annotations ReadAnnotations(const QString& xml) {
  Annotations out;
  QXmlStreamReader reader(xml);
  QStringList scope;
  while (!reader.atEnd()) {
    reader.readNext();
    const QString element = reader.name().toString();
    const bool scoped = element == QLatin1String("interface") || element == QLatin1String("method") ||
                        element == QLatin1String("property") || element == QLatin1String("arg");
    // An element without a name attribute still pushes an empty entry, so every push here has a
    // matching pop.
    if (reader.isEndElement() && scoped)
      scope.removeLast();
    if (!reader.isStartElement())
      continue;
    const auto attrs = reader.attributes();
    if (scoped)
      scope << attrs.value(QLatin1String("name")).toString();
    // This comes after the push, so scope.last() is this interface's own name.
    if (element == QLatin1String("interface"))
      out.interfaces << scope.last();
    // The annotation element itself is never pushed, so the line uses only its enclosing scope.
    if (element == QLatin1String("annotation"))
      out.lines << scope.join(QLatin1Char('/')) + QLatin1Char(' ') +
                       attrs.value(QLatin1String("name")).toString() + QLatin1Char('=') +
                       attrs.value(QLatin1String("value")).toString();
  }
  // A parse error is recorded, not thrown; callers assert that error is empty before trusting the
  // lines.
  if (reader.hasError())
    out.error = reader.errorString();
  return out;
}

class RegistrationTest : public ::testing::Test {
 protected:
  // The previous value is saved before it is replaced, so TearDown can put it back.
  void SetUp() override {
    ASSERT_TRUE(m_dataHome.isValid());
    m_saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", m_saved); }

  // QTemporaryDir removes itself with the fixture, taking every written file with it.
  QTemporaryDir m_dataHome;
  QByteArray m_saved;
};

// Both files go under the redirected data home and are named after the service. Registering,
// registering again and unregistering are checked in that order.
TEST_F(RegistrationTest, RegserverWritesServiceFileAndIntrospectionUnregserverRemovesThem) {
  const QString name = QStringLiteral("kr.quva.RegTest");
  const RegistrationFiles files = RegistrationFilesFor(name);
  EXPECT_EQ(files.serviceFile,
            m_dataHome.path() + QStringLiteral("/dbus-1/services/kr.quva.RegTest.service"));
  EXPECT_EQ(files.introspectionFile, m_dataHome.path() + QStringLiteral("/quva/dbus/kr.quva.RegTest.xml"));

  QString error;
  ClassRegistry classes;
  SampleObject::RegisterIn(classes);
  // The program path contains a space and a single quote. The Exec line wraps it in single quotes,
  // writes the inner quote by closing the quotes, escaping the quote and reopening them, and then
  // appends -Embedding.
  ASSERT_TRUE(RegisterServer(name, QStringLiteral("/opt/it's here/tarvenix"), SampleObject::Library(),
                             classes, &error))
      << error.toStdString();
  EXPECT_EQ(ReadAll(files.serviceFile),
            QStringLiteral(
                "[D-BUS Service]\nName=kr.quva.RegTest\nExec='/opt/it'\\''s here/tarvenix' -Embedding\n"));

  // The introspection document is well formed and carries the type library's members and ids.
  const QString xml = ReadAll(files.introspectionFile);
  const Annotations read = ReadAnnotations(xml);
  ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
  EXPECT_TRUE(read.interfaces.contains(QLatin1String(kFactoryInterface)));
  EXPECT_TRUE(read.interfaces.contains(QLatin1String(kObjectInterface)));
  EXPECT_TRUE(read.interfaces.contains(QStringLiteral("kr.quva.QuvaDur.Object.ISample")));
  // Member 13 is found under MgmtNo, the type library's spelling, because the document is written
  // from the type library.
  for (const char* dispId : {"Add kr.quva.QuvaDur.DispId=1", "Name kr.quva.QuvaDur.DispId=2",
                             "MgmtNo kr.quva.QuvaDur.DispId=13"}) {
    EXPECT_TRUE(
        read.lines.contains(QStringLiteral("kr.quva.QuvaDur.Object.ISample/") + QLatin1String(dispId)))
        << dispId;
  }
  // The enumeration and its alias appear as text, together with the library identifier and the
  // class name paired with its identifier.
  EXPECT_TRUE(xml.contains(QStringLiteral("tagKind: kindNone=0, kindOne=1, kindFive=5")));
  EXPECT_TRUE(xml.contains(QStringLiteral("Kind = tagKind")));
  EXPECT_TRUE(xml.contains(QStringLiteral("{0F3E2D1C-4B5A-4978-8695-A4B3C2D1E0F9}")));
  EXPECT_TRUE(xml.contains(QStringLiteral("Tvx.Sample {6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A41}")));

  // Registering again (every start does) leaves files that already say the same untouched, and
  // replaces one that says something else.
  const auto inode = [](const QString& path) {
    // Gives the file's inode, or 0 when stat fails. Registering again is checked by comparing
    // inodes taken before and after.
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  const ino_t serviceInode = inode(files.serviceFile), xmlInode = inode(files.introspectionFile);
  ASSERT_TRUE(RegisterServer(name, QStringLiteral("/opt/it's here/tarvenix"), SampleObject::Library(),
                             classes, &error));
  EXPECT_EQ(inode(files.serviceFile), serviceInode);
  EXPECT_EQ(inode(files.introspectionFile), xmlInode);
  // Only the program path changes. The service file gets the new Exec line, while the
  // introspection document, whose content does not depend on the path, keeps its inode.
  ASSERT_TRUE(
      RegisterServer(name, QStringLiteral("/opt/moved/tarvenix"), SampleObject::Library(), classes, &error));
  EXPECT_TRUE(ReadAll(files.serviceFile).contains(QStringLiteral("Exec='/opt/moved/tarvenix' -Embedding")));
  EXPECT_EQ(inode(files.introspectionFile), xmlInode);

  // Both files are gone afterwards, and a second unregister with nothing left to remove still
  // succeeds.
  ASSERT_TRUE(UnregisterServer(name, &error));
  EXPECT_FALSE(QFile::exists(files.serviceFile));
  EXPECT_FALSE(QFile::exists(files.introspectionFile));
  EXPECT_TRUE(UnregisterServer(name, &error));  // nothing left to remove is fine
}

// The resident program's own library must be expressible: its identity, the three creatable
// classes, members with help strings and dispatch ids, and an enumeration that members reach
// through its alias. The objects themselves are not needed to describe it.
TEST_F(RegistrationTest, DescriptionCarriesTheProgramsLibraryClassesAndAliasedEnumeration) {
  using Kind = MemberDescription::Kind;
  // Builds a parameter description with both trailing flags false. typeName carries an alias such
  // as PrscType when the parameter is declared with one.
  auto param = [](const char16_t* name, VarType type, const char16_t* typeName = u"") {
    return ParamDescription{name, type, typeName, false, false};
  };
  // A library built by hand with three interfaces, an alias and an enumeration, and no objects
  // behind any of them.
  TypeLibrary lib;
  lib.name = u"QuvaDur";
  lib.libid = Guid::FromText(u"{F824B81C-9C4E-475B-AE05-6B936F7AF761}");
  lib.majorVersion = 1;
  lib.minorVersion = 0;
  lib.lcid = 0x0409;
  lib.helpString = u"TARVENIX 1.0 형식 라이브러리";
  // Interfaces start with empty member lists, which are filled in below. AdminCode appears twice
  // with id 12, once as a get and once as a put, and the document must merge the two into one
  // read-write property.
  InterfaceDescription client{u"IQUVAClient", Guid::FromText(u"{5D976593-FD79-4E44-BD91-3D1F9CED28CE}"), {}};
  client.members = {
      {u"SyncDB", 1, Kind::Method, {param(u"yKiHo", VarType::BStr)}, VarType::I4, u"", u"메서드 SyncDB"},
      {u"AdminCode", 12, Kind::PropertyGet, {}, VarType::BStr, u"", u"속성 AdminCode"},
      {u"AdminCode",
       12,
       Kind::PropertyPut,
       {param(u"value", VarType::BStr)},
       VarType::Empty,
       u"",
       u"속성 AdminCode"},
      {u"SavedLocal", 17, Kind::PropertyGet, {}, VarType::I4, u"", u"속성 SavedLocal"}};
  InterfaceDescription prescription{
      u"IQUVAPrescription", Guid::FromText(u"{DCAD8E6F-DC73-4F2A-8CBB-C17A90A5CCDA}"), {}};
  prescription.members = {{u"AddMedicine",
                           1,
                           Kind::Method,
                           {param(u"PrscType", VarType::I4, u"PrscType"), param(u"medcCD", VarType::BStr)},
                           VarType::I4,
                           u"",
                           u""},
                          {u"PrscTypeRcp", 25, Kind::PropertyGet, {}, VarType::I4, u"PrscType", u""}};
  InterfaceDescription resultSet{
      u"IQUVAResultSet", Guid::FromText(u"{E0E148AB-B5DE-466D-BA3A-01E958A32FC9}"), {}};
  resultSet.members = {{u"PrscTypeA", 19, Kind::PropertyGet, {}, VarType::I4, u"PrscType", u""}};
  // The alias is listed before its enumeration. The checks below show that lookups work both ways:
  // durPrscJaeRyo through the alias gives 8, and durPrscYakga through the enumeration's own name
  // gives 3.
  lib.types = {client, prescription, AliasDescription{u"PrscType", u"tagPrscType"},
               EnumDescription{u"tagPrscType",
                               {{u"durPrscNone", 0},
                                {u"durPrscSuga", 1},
                                {u"durPrscYakga", 3},
                                {u"durPrscWonRyo", 5},
                                {u"durPrscJaeRyo", 8}}},
               resultSet};
  EXPECT_EQ(lib.EnumValue(u"PrscType", u"durPrscJaeRyo"), 8);
  EXPECT_EQ(lib.EnumValue(u"tagPrscType", u"durPrscYakga"), 3);

  struct Class {
    const char16_t* progId;
    const char16_t* clsid;
  };
  const Class kClasses[] = {{u"QuvaDur.Client", u"{F2131F91-E2AD-4109-A447-374F5156D080}"},
                            {u"QuvaDur.Prescription", u"{661448FB-E613-4CAD-80DD-07D845B5C696}"},
                            {u"QuvaDur.ResultSet", u"{F23ED3B3-0D23-42EE-A8AC-CCE16CF5BED3}"}};
  ClassRegistry classes;
  // Every class makes a SampleObject; describing the library never calls these factories.
  for (const Class& c : kClasses)
    classes.Register({c.progId, Guid::FromText(c.clsid), [] {
                        return MakeObject<SampleObject>();
                      }});
  for (const Class& c : kClasses) {
    ObjectRef byProgId, byClsid;
    EXPECT_EQ(classes.Create(c.progId, byProgId), kOk);
    EXPECT_EQ(classes.Create(c.clsid, byClsid), kOk);
    // Looking up by identifier and by name gives the same result, so each pair names a single
    // class.
    EXPECT_EQ(classes.Find(c.clsid), classes.Find(c.progId));
  }

  // The document is built directly from the library and the registry, and no files are written
  // here.
  const Annotations read = ReadAnnotations(TypeLibraryIntrospection(lib, classes));
  ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
  const QString object = QLatin1String(kObjectInterface);
  // Interfaces come in this order: the factory, the generic object interface, the type library
  // interface, then each described interface in the order of lib.types. The alias and the
  // enumeration get no interface of their own.
  EXPECT_EQ(
      read.interfaces,
      (QStringList{QLatin1String(kFactoryInterface), object, QStringLiteral("kr.quva.QuvaDur.TypeLibrary"),
                   object + QStringLiteral(".IQUVAClient"), object + QStringLiteral(".IQUVAPrescription"),
                   object + QStringLiteral(".IQUVAResultSet")}));
  const QString factory = QLatin1String(kFactoryInterface) + QLatin1Char(' ');
  const QString library = QStringLiteral("kr.quva.QuvaDur.TypeLibrary ");
  const QString clientScope = object + QStringLiteral(".IQUVAClient/");
  const QString prescriptionScope = object + QStringLiteral(".IQUVAPrescription/");
  // Each expected fact is spelled the way ReadAnnotations writes it. Classes hang on the factory
  // interface, and library-wide facts hang on the type library interface. Ids, help strings and
  // types sit under each member, with a method's result described as an arg named result. A
  // parameter or property declared with the alias has the alias name as its type.
  for (const QString& expected :
       {factory +
            QStringLiteral("kr.quva.QuvaDur.Class=QuvaDur.Client {F2131F91-E2AD-4109-A447-374F5156D080}"),
        factory + QStringLiteral(
                      "kr.quva.QuvaDur.Class=QuvaDur.Prescription {661448FB-E613-4CAD-80DD-07D845B5C696}"),
        factory +
            QStringLiteral("kr.quva.QuvaDur.Class=QuvaDur.ResultSet {F23ED3B3-0D23-42EE-A8AC-CCE16CF5BED3}"),
        library +
            QStringLiteral("kr.quva.QuvaDur.TypeLibrary=QuvaDur 1.0 {F824B81C-9C4E-475B-AE05-6B936F7AF761} "
                           "lcid 0x0409"),
        library + QStringLiteral("kr.quva.QuvaDur.HelpString=TARVENIX 1.0 형식 라이브러리"),
        library + QStringLiteral("kr.quva.QuvaDur.Alias=PrscType = tagPrscType"),
        library +
            QStringLiteral("kr.quva.QuvaDur.Enum=tagPrscType: durPrscNone=0, durPrscSuga=1, durPrscYakga=3, "
                           "durPrscWonRyo=5, durPrscJaeRyo=8"),
        object + QStringLiteral(".IQUVAClient kr.quva.QuvaDur.IID={5D976593-FD79-4E44-BD91-3D1F9CED28CE}"),
        clientScope + QStringLiteral("SyncDB kr.quva.QuvaDur.DispId=1"),
        clientScope + QStringLiteral("SyncDB kr.quva.QuvaDur.HelpString=메서드 SyncDB"),
        clientScope + QStringLiteral("SyncDB/yKiHo kr.quva.QuvaDur.Type=BSTR"),
        clientScope + QStringLiteral("SyncDB/result kr.quva.QuvaDur.Type=I4"),
        clientScope + QStringLiteral("AdminCode kr.quva.QuvaDur.DispId=12"),
        clientScope + QStringLiteral("AdminCode kr.quva.QuvaDur.HelpString=속성 AdminCode"),
        prescriptionScope + QStringLiteral("AddMedicine/PrscType kr.quva.QuvaDur.Type=PrscType"),
        prescriptionScope + QStringLiteral("PrscTypeRcp kr.quva.QuvaDur.Type=PrscType"),
        prescriptionScope + QStringLiteral("PrscTypeRcp kr.quva.QuvaDur.DispId=25")}) {
    // On failure, prints every line that was read, so the nearest spelling can be found.
    EXPECT_TRUE(read.lines.contains(expected)) << expected.toStdString() << "\n"
                                               << read.lines.join(QLatin1Char('\n')).toStdString();
  }
  // A get-and-put property is one read-write property; a get-only one is read-only.
  const QString xml = TypeLibraryIntrospection(lib, classes);
  // Every property has the type (qv), whatever its declared type. AdminCode's name appears only
  // once in the whole document, so its put is not also written out separately.
  EXPECT_TRUE(
      xml.contains(QStringLiteral("<property name=\"AdminCode\" type=\"(qv)\" access=\"readwrite\">")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"SavedLocal\" type=\"(qv)\" access=\"read\">")));
  EXPECT_EQ(xml.count(QStringLiteral("name=\"AdminCode\"")), 1);
}

// A private bus that reads the written service file starts the server for the first call.
TEST_F(RegistrationTest, ActivationStartsTheServerWithTheEmbeddingSwitch) {
  EnsureQtApp();
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  // Skips the test, rather than failing it, when either tool is missing.
  if (gdbus.isEmpty() || daemon.isEmpty())
    TVX_SKIP_WITHOUT_TOOL("needs gdbus and dbus-daemon");
  const QString name = QStringLiteral("kr.quva.ActivationTest");
  ClassRegistry classes;
  RegisterBusSamples(classes);
  // The service file written here names the built test server as the program to start.
  ASSERT_TRUE(RegisterServer(name, BuiltProgram(QStringLiteral("tvx-automation-testserver")),
                             SampleObject::Library(), classes));

  // Configures a session bus that listens in the temporary directory, with the written service
  // file's directory as its only service directory, and a policy allowing every send and every
  // name ownership.
  const QString config = m_dataHome.filePath(QStringLiteral("bus.conf"));
  QFile conf(config);
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(
      QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=%1</listen>\n"
                     "<servicedir>%2</servicedir>\n"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
          .arg(m_dataHome.path(), QFileInfo(RegistrationFilesFor(name).serviceFile).absolutePath())
          .toUtf8());
  conf.close();

  // The service name is set in the daemon's environment, so it is there for the servers the daemon
  // starts.
  QProcess bus;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TVX_AUTOMATION_TEST_SERVICE"), name);
  bus.setProcessEnvironment(env);
  // --print-address writes the bus address as the first output line. --nofork keeps the daemon as
  // this child process, so terminate below stops it.
  bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                     QStringLiteral("--nofork")});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());

  // Runs one gdbus call on the private bus, waiting up to 30 seconds. It returns stdout and stderr
  // together, so an error message shows up in the failure output.
  auto gdbusCall = [&](const QString& path, const QString& method, const QStringList& args) {
    QProcess call;
    call.start(gdbus, QStringList{QStringLiteral("call"), QStringLiteral("--address"), address,
                                  QStringLiteral("--dest"), name, QStringLiteral("--object-path"), path,
                                  QStringLiteral("--method"), method} +
                          args);
    call.waitForFinished(30000);
    return QString::fromUtf8(call.readAllStandardOutput() + call.readAllStandardError());
  };
  // A factory call on the name nobody owns yet starts the server.
  const QString created = gdbusCall(QLatin1String(kFactoryPath),
                                    QLatin1String(kFactoryInterface) + QStringLiteral(".CreateObject"),
                                    {QStringLiteral("Tvx.ServerInfo")});
  EXPECT_TRUE(created.contains(QStringLiteral("/kr/quva/QuvaDur/Object/"))) << created.toStdString();

  // The started server tells its command line, read with the command-line client on that bus.
  QString commandLine;
  {
    QProcess probe;
    QProcessEnvironment probeEnv = QProcessEnvironment::systemEnvironment();
    // The command-line client is pointed at the private bus through the session bus address
    // variable. It creates a ServerInfo object and reads that object's CommandLine property.
    probeEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    probe.setProcessEnvironment(probeEnv);
    probe.start(
        BuiltProgram(QStringLiteral("../app/quvadur/quvadur")),
        {QStringLiteral("--service"), name, QStringLiteral("new"), QStringLiteral("info"),
         QStringLiteral("Tvx.ServerInfo"), QStringLiteral("get"), QStringLiteral("info.CommandLine")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    commandLine = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  }
  // The server started by the bus received exactly -Embedding, the switch from the service file's
  // Exec line.
  EXPECT_EQ(commandLine, QStringLiteral("info.CommandLine = BSTR:-Embedding\n"));

  // Stops the private daemon; its socket and configuration go away with the temporary directory.
  bus.terminate();
  bus.waitForFinished(5000);
}

}  // namespace
}  // namespace tvxtest
