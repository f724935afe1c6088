#include "core/logs/DurLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/text/Text.h"

namespace core {

namespace {

// Every entry stays one line: CR and LF become blanks.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n')
      c = ' ';
  }
  return text;
}

// Set while this thread hands an entry to the sink, so an entry logged by the sink is not echoed again.
thread_local bool t_inLogWindow = false;

// Appends bytes to a file, creating it owner-only; false when it cannot be opened or written.
bool AppendToFile(const std::string& path, const std::string& bytes) {
  if (path.empty())
    return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

}  // namespace

CDurLogger::CDurLogger(const LogSwitchSource& switches, plat::Clock& clock)
    : m_switches(switches), m_clock(clock) {}

std::string CDurLogger::FormatLine(const plat::LocalTime& time, const char* source, int level,
                                   std::string_view message, int code) {
  std::string line = plat::FormatC("%02d:%02d:%02d\t%02d\t", time.hour, time.minute, time.second, level);
  line += plat::Utf8ToCp949(OneLine(std::string(message)));
  if (source) {
    line += ':';
    line += plat::Utf8ToCp949(OneLine(source));
  } else {
    line += ' ';
  }
  line += plat::FormatC("(%d)\r\n", code);
  return line;
}

void CDurLogger::Log(std::string message, const char* source, int level, int code) {
  const LogSwitches switches = m_switches.CurrentLogSwitches();
  const bool known = !switches.logDir.empty();
  if (known && level == LOG_DEBUG && !switches.debug)
    return;
  const plat::LocalTime now = m_clock.Now();
  {
    std::lock_guard lock(m_csLog);
    m_switchesKnown = m_switchesKnown || known;
    // Before the settings were first read, or in a debug run before its file exists: held.
    if (!m_switchesKnown || (switches.log && switches.debug && m_strDebugLogPath.empty())) {
      if (m_held.size() < kHeldLines)
        m_held.push_back({now, source != nullptr, source ? source : "", level, message, code});
    } else {
      WriteHeld(switches);
      if (switches.log && (level != LOG_DEBUG || switches.debug))
        WriteLine(plat::Utf16ToUtf8(switches.logDir), switches.debug, now, source, level, message, code);
    }
  }
  if (level == LOG_DEBUG && !switches.debug)
    return;

  if (t_inLogWindow)
    return;
  std::shared_ptr<ILogSink> sink;
  {
    std::lock_guard lock(m_sinkMutex);
    sink = m_sink;
  }
  if (!sink)
    return;
  t_inLogWindow = true;
  SLogEntry entry;
  entry.time = now;
  entry.hasSource = source != nullptr;
  if (source)
    entry.source = OneLine(source);
  entry.level = level;
  entry.message = OneLine(std::move(message));
  entry.code = code;
  sink->Post(std::move(entry));
  t_inLogWindow = false;
}

void CDurLogger::WriteLine(const std::string& logDirUtf8, bool debug, const plat::LocalTime& time,
                           const char* source, int level, const std::string& message, int code) {
  std::string path;
  if (debug) {
    // Without a debug file of this run (not created yet) the line goes nowhere.
    path = m_strDebugLogPath;
  } else if (!logDirUtf8.empty()) {
    path = logDirUtf8 + plat::FormatC("log_%04d%02d%02d.txt", time.year, time.month, time.day);
  }
  AppendToFile(path, FormatLine(time, source, level, message, code));
}

void CDurLogger::WriteHeld(const LogSwitches& switches) {
  if (m_held.empty())
    return;
  if (switches.log) {
    const std::string logDir = plat::Utf16ToUtf8(switches.logDir);
    for (const SLogEntry& line : m_held) {
      if (line.level != LOG_DEBUG || switches.debug)
        WriteLine(logDir, switches.debug, line.time, line.hasSource ? line.source.c_str() : nullptr,
                  line.level, line.message, line.code);
    }
  }
  m_held.clear();
}

int CDurLogger::CreateDebugLogFile() {
  const LogSwitches switches = m_switches.CurrentLogSwitches();
  if (switches.logDir.empty())
    return 1;
  const plat::LocalTime today = m_clock.Now();
  const std::string base = plat::Utf16ToUtf8(switches.logDir) +
                           plat::FormatC("log_%04d%02d%02d", today.year, today.month, today.day);
  std::lock_guard lock(m_csLog);
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = base + plat::FormatC("_%d", n) + ".txt";
    // Exclusive creation: the first number whose file does not exist yet.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      m_strDebugLogPath = candidate;
      m_switchesKnown = true;
      // The lines that came before it begin it.
      WriteHeld(switches);
      return 0;
    }
    if (errno != EEXIST)
      return 1;
  }
  return 1;
}

std::string CDurLogger::DebugLogPath() const {
  std::lock_guard lock(m_csLog);
  return m_strDebugLogPath;
}

void CDurLogger::SetSink(std::shared_ptr<ILogSink> sink) {
  std::lock_guard lock(m_sinkMutex);
  m_sink = std::move(sink);
}

void CDurLogger::AppendTrace(std::u16string_view text) {
  std::lock_guard lock(m_traceMutex);
  m_strTrace += text;
}

void CDurLogger::ClearTrace() {
  std::lock_guard lock(m_traceMutex);
  m_strTrace.clear();
}

std::u16string CDurLogger::Trace() const {
  std::lock_guard lock(m_traceMutex);
  return m_strTrace;
}

}  // namespace core
