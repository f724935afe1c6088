#pragma once
// The text log: one line per entry, CP949, appended to the daily file "log/log_yyyymmdd.txt" of the
// program folder, or while [Log] Debug is on to this run's debug file "log/log_yyyymmdd_<n>.txt".
// A line is
//   hh:mm:ss TAB level(%02d) TAB message (":" source | " ") "(" code ")" CR LF
// The diagnosis program parses these lines, so the format is fixed. CR and LF inside the message or
// the source become blanks. Each line opens, appends to and closes the file; failures drop the line.
// Every entry is also handed to the attached log sink (the log window), which queues it.
//
// A line that comes before its file is known is held (up to kHeldLines) and written, in its order,
// before the next line that is written: lines logged before the settings were first read (their
// switches and folder unknown; debug lines are then kept until the switches say whether they count),
// and, while [Log] Debug is on, lines logged before this run's debug file was made (the start makes it
// only once the main frame is created). So a debug run's file begins with its start's first line.
//
// Log is called from every thread. Messages and sources are UTF-8.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/logs/LogSink.h"
#include "core/logs/LogSwitches.h"
#include "platform/time/Clock.h"

namespace core {

constexpr int LOG_ERROR = 2;
constexpr int LOG_INFO = 8;    // information and network events
constexpr int LOG_DEBUG = 16;  // written only while [Log] Debug is on

class CDurLogger {
 public:
  // Reads [Log] Log, [Log] Debug and the log folder from `switches` at every entry; takes the time
  // from `clock`. Both must outlive the logger.
  CDurLogger(const LogSwitchSource& switches, plat::Clock& clock);
  CDurLogger(const CDurLogger&) = delete;
  CDurLogger& operator=(const CDurLogger&) = delete;

  // source: nullptr when there is none (the line then has a blank instead of ":source").
  void Log(std::string message, const char* source, int level, int code = 0);
  void Log(std::string message, const std::string& source, int level, int code = 0) {
    Log(std::move(message), source.c_str(), level, code);
  }

  // How many lines are held at most until their file is known; later ones are dropped.
  static constexpr size_t kHeldLines = 256;

  // Chooses this run's debug file (first free "_<n>" from 1 for today's date) and creates it with the
  // lines held for it: 0 on success, 1 when it could not be created.
  int CreateDebugLogFile();
  // The path chosen by CreateDebugLogFile (UTF-8), empty before.
  std::string DebugLogPath() const;

  // The open log window, or nullptr when it is closed.
  void SetSink(std::shared_ptr<ILogSink> sink);

  // The timing trace of one check, collected by the check path and the socket threads.
  void AppendTrace(std::u16string_view text);
  void ClearTrace();
  std::u16string Trace() const;

  // The line WriteLine appends, in CP949 (source may be nullptr).
  static std::string FormatLine(const plat::LocalTime& time, const char* source, int level,
                                std::string_view message, int code);

 private:
  void WriteLine(const std::string& logDirUtf8, bool debug, const plat::LocalTime& time, const char* source,
                 int level, const std::string& message, int code);
  // Writes the held lines that count under `switches` (m_csLog held) and forgets them all.
  void WriteHeld(const LogSwitches& switches);

  const LogSwitchSource& m_switches;
  plat::Clock& m_clock;
  mutable std::mutex m_csLog;     // serialises file writes and guards m_strDebugLogPath
  std::string m_strDebugLogPath;  // UTF-8
  bool m_switchesKnown = false;   // the settings have given a log folder once (under m_csLog)
  std::vector<SLogEntry> m_held;  // lines that came before their file was known (under m_csLog)
  mutable std::mutex m_sinkMutex;
  std::shared_ptr<ILogSink> m_sink;
  mutable std::mutex m_traceMutex;
  std::u16string m_strTrace;
};

// The process's logger over the process's settings: defined beside them (g_cfgDur, in
// core/settings/DurCfgHolder.cpp).
extern CDurLogger g_durLogger;

}  // namespace core
