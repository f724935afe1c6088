#pragma once
// The scan of the resident program's daily logs for error lines, and the help topic and log file a
// listed error leads to. A log line is "time TAB level TAB rest" in CP949; level 2 marks an error and
// the rest ends with the code in parentheses, such as "(12001)".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diag {

struct ErrorLogLine {
  std::u16string date;     // from the file name: the eight characters after "log_"
  std::u16string message;  // the rest of the line, unchanged
};

// At most this many lines are taken from one file.
inline constexpr int kErrorLinesPerFile = 10;

// The error lines of the `nFiles` newest "*.txt" files of the "log" folder of `installFolder`: files
// from the newest to the oldest (a debug run's "_<n>" file before its day's daily file; any other
// ".txt" file takes part in the order and the count), lines of one file in file order. A file that
// cannot be read still counts. Bad CP949 bytes become replacement characters.
std::vector<ErrorLogLine> ReadErrorLog(const std::string& installFolder, int nFiles);

// The error code of a listed message: the five characters after its last "(" (the first five when it
// has none), when they are five ASCII digits.
std::optional<std::string> ErrorHelpCode(std::u16string_view message);

// The help topic of a listed message, "help/Errorcode_<code>.htm" of the install folder, when it exists.
std::optional<std::string> ErrorHelpTopic(const std::string& installFolder, std::u16string_view message);

// The log file of a listed date, "log/log_<date>.txt" of the install folder, when the date is eight ASCII
// digits and the file exists.
std::optional<std::string> ErrorLogFile(const std::string& installFolder, std::u16string_view date);

}  // namespace diag
