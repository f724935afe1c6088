/*
 * Runs the program under test as a child process in a temporary home, on a private session bus of
 * its own, and lets tests start, call, signal, stop and inspect it. The constructor copies the
 * default settings into the home and builds the child environment, and StartBus starts one
 * dbus-daemon and adds its address to that environment. Launch and Start start the program with
 * the environment as it stands then, and Start waits until a probe connection sees the service
 * name owned. Client calls use a fresh session each, bounded by CallWithin. Log text and
 * final-release counts come from the home's log folder.
 */
#include "tests/support/programs/RunningTarvenix.h"

#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusNames.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "tests/support/fixtures/QtApp.h"
#include "tests/support/programs/HelperProcess.h"

namespace tvxtest {
namespace {

namespace fs = std::filesystem;

QString ServiceName() {
  return QLatin1String(automation::bus::kDefaultServiceName);
}

}  // namespace

std::string RunningTarvenix::ProgramPath() {
  return TVX_TARVENIX_PROGRAM;
}
std::string RunningTarvenix::DefaultsFolder() {
  return TVX_PROGRAM_DEFAULTS;
}

// Every file of the defaults folder is copied over any file of the same name in the home. DISPLAY
// and WAYLAND_DISPLAY are removed so the program draws offscreen unless UseDisplay puts a display
// back.
RunningTarvenix::RunningTarvenix(const TempHome& home) : m_home(home) {
  EnsureQtApp();
  for (const auto& file : fs::directory_iterator(DefaultsFolder()))
    fs::copy_file(file.path(), fs::path(m_home.path()) / file.path().filename(),
                  fs::copy_options::overwrite_existing);
  m_env = QProcessEnvironment::systemEnvironment();
  m_env.insert(QStringLiteral("TARVENIX_HOME"), QString::fromStdString(m_home.path()));
  m_env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_home.file("share")));
  m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  m_env.remove(QStringLiteral("DISPLAY"));
  m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
}

// The program gets SIGTERM and ten seconds before it is killed; the bus is ended only after it,
// since the program is connected to it.
RunningTarvenix::~RunningTarvenix() {
  if (m_process && m_process->state() != QProcess::NotRunning) {
    Terminate(10000);
    if (m_process->state() != QProcess::NotRunning) {
      m_process->kill();
      m_process->waitForFinished(5000);
    }
  }
  EndBus();
}

// Clearing the address makes OwnsName answer false and lets a later StartBus start a new daemon.
void RunningTarvenix::EndBus() {
  if (m_bus && m_bus->state() != QProcess::NotRunning) {
    m_bus->terminate();
    if (!m_bus->waitForFinished(5000)) {
      m_bus->kill();
      m_bus->waitForFinished(5000);
    }
  }
  m_bus.reset();
  m_busAddress.clear();
}

void RunningTarvenix::SetIni(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& value) const {
  plat::WriteProfileString(m_home.file(file), section, key, value);
}

// Points the program's broker at a service listening on this machine's loopback port, and saves
// the institution code where the program looks for it.
void RunningTarvenix::UseBroker(int port, const std::string& institutionCode) const {
  SetIni("tarvenix.ini", "Broker", "Broker", "1");
  SetIni("tarvenix.ini", "Broker", "BRO_Host1", "127.0.0.1");
  SetIni("tarvenix.ini", "Broker", "BRO_Port1", std::to_string(port));
  SetIni("Sched.ini", "SyncDB", "AdminCode", institutionCode);
}

// False when the test itself has no DISPLAY; then nothing changes and the program stays offscreen.
bool RunningTarvenix::UseDisplay() {
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  if (own.value(QStringLiteral("DISPLAY")).isEmpty())
    return false;
  m_env.insert(QStringLiteral("DISPLAY"), own.value(QStringLiteral("DISPLAY")));
  if (own.contains(QStringLiteral("XAUTHORITY")))
    m_env.insert(QStringLiteral("XAUTHORITY"), own.value(QStringLiteral("XAUTHORITY")));
  m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  return true;
}

// Launch starts m_program, so this must run before any start.
std::string RunningTarvenix::InstallProgram() {
  m_program = m_home.file("tarvenix");
  CopyExecutable(ProgramPath(), m_program);
  return m_program;
}

bool RunningTarvenix::StartBus() {
  // Once a daemon object exists, a later call starts nothing and only reports whether an address
  // was read, so a failed first start is not tried again until EndBus.
  if (m_bus)
    return !m_busAddress.isEmpty();
  m_bus = std::make_unique<QProcess>();
  m_bus->setProcessEnvironment(m_env);
  m_bus->setProcessChannelMode(QProcess::SeparateChannels);
  m_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address=1")});
  if (!m_bus->waitForStarted(10000)) {
    m_stderr = "dbus-daemon did not start";
    return false;
  }
  // --print-address=1 writes the address and a newline on standard output; output is gathered
  // until that newline or for at most ten seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  QByteArray line;
  while (!line.contains('\n') && std::chrono::steady_clock::now() < until) {
    m_bus->waitForReadyRead(200);
    line += m_bus->readAllStandardOutput();
  }
  m_busAddress = QString::fromUtf8(line).trimmed();
  if (m_busAddress.isEmpty()) {
    m_stderr = "dbus-daemon printed no address";
    return false;
  }
  // The daemon was started before this insert, so only processes launched later, the program among
  // them, see the address.
  m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
  return true;
}

bool RunningTarvenix::Launch(const QStringList& arguments) {
  if (!StartBus())
    return false;
  m_process = std::make_unique<QProcess>();
  m_process->setProcessEnvironment(m_env);
  m_process->setProcessChannelMode(QProcess::SeparateChannels);
  // Standard output is dropped, while standard error is kept for Failure.
  m_process->setStandardOutputFile(QProcess::nullDevice());
  if (!m_workingFolder.empty())
    m_process->setWorkingDirectory(QString::fromStdString(m_workingFolder));
  if (!m_ignored.empty()) {
    // The modifier runs in the child before exec; signals set to SIG_IGN stay ignored across exec,
    // so the program starts with them ignored.
    m_process->setChildProcessModifier([ignored = m_ignored] {
      for (const int signal : ignored)
        ::signal(signal, SIG_IGN);
    });
  }
  m_process->start(QString::fromStdString(m_program), arguments);
  if (!m_process->waitForStarted(10000)) {
    m_stderr = "tarvenix did not start: " + m_process->errorString().toStdString();
    return false;
  }
  return true;
}

// Polls for the bus name about every 100 ms; if the process exits meanwhile, waitForFinished
// returns true and the wait ends early with its standard error attached.
bool RunningTarvenix::Start(const QStringList& arguments, int boundMs) {
  if (!Launch(arguments))
    return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < until) {
    if (OwnsName())
      return true;
    if (m_process->waitForFinished(100))
      break;
  }
  m_stderr += "tarvenix did not take its bus name; its standard error:\n";
  Failure();
  return false;
}

bool RunningTarvenix::OwnsName() const {
  if (m_busAddress.isEmpty())
    return false;
  // Each probe takes a new random connection name so that Qt opens a new connection instead of
  // reusing a named one; it is disconnected after the inner scope has dropped its handle.
  const QString name = QStringLiteral("tvxtest-probe-") + QUuid::createUuid().toString(QUuid::Id128);
  bool owned = false;
  {
    QDBusConnection probe = QDBusConnection::connectToBus(m_busAddress, name);
    if (probe.isConnected() && probe.interface())
      owned = probe.interface()->isServiceRegistered(ServiceName()).value();
  }
  QDBusConnection::disconnectFromBus(name);
  return owned;
}

// Served only when a session connects, a client object is made and its LastErrorMsg is read; the
// && chain stops at the first failure.
bool RunningTarvenix::ServesAFreshClient() const {
  bool served = false;
  std::thread client([&] {
    auto session = Connect();
    automation::ObjectRef object;
    automation::Variant lastError;
    served = session && session->CreateObject(u"QuvaDur.Client", object) == automation::kOk && object &&
             quvadur::GetProperty(*object, u"LastErrorMsg", lastError) == automation::kOk;
  });
  client.join();
  return served;
}

std::shared_ptr<quvadur::ClientSession> RunningTarvenix::Connect() const {
  return quvadur::ClientSession::ConnectToAddress(m_busAddress, ServiceName());
}

// A session and a client object are made for this call alone. If no answer comes within boundMs,
// Terminate ends the program so the blocked call can return, and the result is false.
bool RunningTarvenix::CallClientMember(std::u16string_view member, std::vector<automation::Variant> args,
                                       automation::Variant* result, int boundMs) {
  bool ok = false;
  const bool answered = CallWithin(
      boundMs,
      [&] {
        auto session = Connect();
        automation::ObjectRef client;
        ok = session && session->CreateObject(u"QuvaDur.Client", client) == automation::kOk &&
             quvadur::CallMember(*client, member, std::move(args), result) == automation::kOk;
      },
      [&] { Terminate(); });
  return answered && ok;
}

// -1 when no process was started, when it still runs after the bound, or when it crashed;
// otherwise its exit code. The standard error read so far is added to m_stderr.
int RunningTarvenix::WaitForExit(int boundMs) {
  if (!m_process)
    return -1;
  if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(boundMs))
    return -1;
  Failure();
  return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

int RunningTarvenix::Terminate(int boundMs) {
  if (!m_process)
    return -1;
  if (m_process->state() != QProcess::NotRunning)
    m_process->terminate();
  return WaitForExit(boundMs);
}

void RunningTarvenix::Signal(int signal) const {
  if (m_process && m_process->processId() > 0)
    ::kill(static_cast<pid_t>(m_process->processId()), signal);
}

bool RunningTarvenix::WaitUntilHandling(int signal, int boundMs) {
  if (!m_process || m_process->processId() <= 0)
    return false;
  // The kernel lists the signals a process catches as a hexadecimal mask (bit n-1 for signal n).
  const std::string status = "/proc/" + std::to_string(m_process->processId()) + "/status";
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
      // A line such as "SigCgt:\t0000000000004000" has bit 14 set, so signal 15 is caught; stoull
      // skips the tab before the digits.
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1u))
        return true;
    }
    // The status file is read again every 20 ms, and the wait ends false as soon as the process
    // has exited.
    if (m_process->waitForFinished(20))
      return false;
  }
  return false;
}

std::string RunningTarvenix::Failure() {
  if (m_process)
    m_stderr += m_process->readAllStandardError().toStdString();
  return m_stderr;
}

std::string RunningTarvenix::LogText() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(m_home.path()) / "log", ec))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  // Files are joined in path order, each converted from CP949 to UTF-8.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text += plat::Cp949ToUtf8(bytes.str());
  }
  return text;
}

int RunningTarvenix::FinalReleases() const {
  const std::string log = LogText();
  int count = 0;
  for (const char* line : {"***** CClient::OnFinalRelease()", "***** CPrescription::OnFinalRelease()",
                           "***** CResultSet::OnFinalRelease()"}) {
    // Each occurrence of each of the three markers counts once; searching again from at + 1 finds
    // the next one.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
      ++count;
  }
  return count;
}

bool RunningTarvenix::WaitForFinalReleases(int count, int boundMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  // The whole log is read again every 50 ms until the count is reached or the bound has passed.
  while (FinalReleases() < count) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool CallWithin(int boundMs, const std::function<void()>& call, const std::function<void()>& unblock) {
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread worker([&] {
    call();
    finished.set_value();
  });
  // On a timeout, unblock is called so that call can return. join still waits for the worker, so
  // CallWithin returns only once call has ended, even when unblock is empty or does not end it.
  const bool inTime = done.wait_for(std::chrono::milliseconds(boundMs)) == std::future_status::ready;
  if (!inTime && unblock)
    unblock();
  worker.join();
  return inTime;
}

}  // namespace tvxtest
