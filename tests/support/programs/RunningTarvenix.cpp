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
#include "platform/IniFile.h"
#include "platform/Text.h"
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

RunningTarvenix::RunningTarvenix(const TempHome& home) : home_(home) {
  EnsureQtApp();
  for (const auto& file : fs::directory_iterator(DefaultsFolder()))
    fs::copy_file(file.path(), fs::path(home_.path()) / file.path().filename(),
                  fs::copy_options::overwrite_existing);
  env_ = QProcessEnvironment::systemEnvironment();
  env_.insert(QStringLiteral("TARVENIX_HOME"), QString::fromStdString(home_.path()));
  env_.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home_.file("share")));
  env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env_.remove(QStringLiteral("DISPLAY"));
  env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
}

RunningTarvenix::~RunningTarvenix() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    Terminate(10000);
    if (process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }
  if (bus_ && bus_->state() != QProcess::NotRunning) {
    bus_->terminate();
    if (!bus_->waitForFinished(5000)) {
      bus_->kill();
      bus_->waitForFinished(5000);
    }
  }
}

void RunningTarvenix::SetIni(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& value) const {
  plat::WriteProfileString(home_.file(file), section, key, plat::Utf8ToCp949(value));
}

void RunningTarvenix::UseBroker(int port, const std::string& institutionCode) const {
  SetIni("tarvenix.ini", "Broker", "Broker", "1");
  SetIni("tarvenix.ini", "Broker", "BRO_Host1", "127.0.0.1");
  SetIni("tarvenix.ini", "Broker", "BRO_Port1", std::to_string(port));
  SetIni("Sched.ini", "SyncDB", "AdminCode", institutionCode);
}

bool RunningTarvenix::UseDisplay() {
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  if (own.value(QStringLiteral("DISPLAY")).isEmpty())
    return false;
  env_.insert(QStringLiteral("DISPLAY"), own.value(QStringLiteral("DISPLAY")));
  if (own.contains(QStringLiteral("XAUTHORITY")))
    env_.insert(QStringLiteral("XAUTHORITY"), own.value(QStringLiteral("XAUTHORITY")));
  env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  return true;
}

std::string RunningTarvenix::InstallProgram() {
  program_ = home_.file("tarvenix");
  CopyExecutable(ProgramPath(), program_);
  return program_;
}

bool RunningTarvenix::StartBus() {
  if (bus_)
    return !busAddress_.isEmpty();
  bus_ = std::make_unique<QProcess>();
  bus_->setProcessEnvironment(env_);
  bus_->setProcessChannelMode(QProcess::SeparateChannels);
  bus_->start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  if (!bus_->waitForStarted(10000)) {
    stderr_ = "dbus-daemon did not start";
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  QByteArray line;
  while (!line.contains('\n') && std::chrono::steady_clock::now() < until) {
    bus_->waitForReadyRead(200);
    line += bus_->readAllStandardOutput();
  }
  busAddress_ = QString::fromUtf8(line).trimmed();
  if (busAddress_.isEmpty()) {
    stderr_ = "dbus-daemon printed no address";
    return false;
  }
  env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
  return true;
}

bool RunningTarvenix::Launch(const QStringList& arguments) {
  if (!StartBus())
    return false;
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(env_);
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->setStandardOutputFile(QProcess::nullDevice());
  if (!ignored_.empty()) {
    process_->setChildProcessModifier([ignored = ignored_] {
      for (const int signal : ignored)
        ::signal(signal, SIG_IGN);
    });
  }
  process_->start(QString::fromStdString(program_), arguments);
  if (!process_->waitForStarted(10000)) {
    stderr_ = "tarvenix did not start: " + process_->errorString().toStdString();
    return false;
  }
  return true;
}

bool RunningTarvenix::Start(const QStringList& arguments, int boundMs) {
  if (!Launch(arguments))
    return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < until) {
    if (OwnsName())
      return true;
    if (process_->waitForFinished(100))
      break;
  }
  stderr_ += "tarvenix did not take its bus name; its standard error:\n";
  Failure();
  return false;
}

bool RunningTarvenix::OwnsName() const {
  if (busAddress_.isEmpty())
    return false;
  const QString name = QStringLiteral("tvxtest-probe-") + QUuid::createUuid().toString(QUuid::Id128);
  bool owned = false;
  {
    QDBusConnection probe = QDBusConnection::connectToBus(busAddress_, name);
    if (probe.isConnected() && probe.interface())
      owned = probe.interface()->isServiceRegistered(ServiceName()).value();
  }
  QDBusConnection::disconnectFromBus(name);
  return owned;
}

std::shared_ptr<quvadur::ClientSession> RunningTarvenix::Connect() const {
  return quvadur::ClientSession::ConnectToAddress(busAddress_, ServiceName());
}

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

int RunningTarvenix::WaitForExit(int boundMs) {
  if (!process_)
    return -1;
  if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(boundMs))
    return -1;
  Failure();
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

int RunningTarvenix::Terminate(int boundMs) {
  if (!process_)
    return -1;
  if (process_->state() != QProcess::NotRunning)
    process_->terminate();
  return WaitForExit(boundMs);
}

void RunningTarvenix::Signal(int signal) const {
  if (process_ && process_->processId() > 0)
    ::kill(static_cast<pid_t>(process_->processId()), signal);
}

bool RunningTarvenix::WaitUntilHandling(int signal, int boundMs) {
  if (!process_ || process_->processId() <= 0)
    return false;
  // The kernel lists the signals a process catches as a hexadecimal mask (bit n-1 for signal n).
  const std::string status = "/proc/" + std::to_string(process_->processId()) + "/status";
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1u))
        return true;
    }
    if (process_->waitForFinished(20))
      return false;
  }
  return false;
}

std::string RunningTarvenix::Failure() {
  if (process_)
    stderr_ += process_->readAllStandardError().toStdString();
  return stderr_;
}

std::string RunningTarvenix::LogText() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(home_.path()) / "log", ec))
    if (entry.is_regular_file())
      files.push_back(entry.path());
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

bool CallWithin(int boundMs, const std::function<void()>& call, const std::function<void()>& unblock) {
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread worker([&] {
    call();
    finished.set_value();
  });
  const bool inTime = done.wait_for(std::chrono::milliseconds(boundMs)) == std::future_status::ready;
  if (!inTime && unblock)
    unblock();
  worker.join();
  return inTime;
}

}  // namespace tvxtest
