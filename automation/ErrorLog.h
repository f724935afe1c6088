#pragma once
// The automation layer sits below the program's logger, so failures caught at its boundary are
// handed to a sink that the program installs at start (writing them to the daily log at level 2).
// Without a sink they go to standard error.
#include <functional>
#include <string_view>

namespace automation {

constexpr int kErrorLogLevel = 2;

using ErrorLogSink = std::function<void(int level, std::u16string_view message, std::u16string_view source)>;

// Replaces the sink (an empty function restores the default); returns the previous one.
ErrorLogSink SetErrorLogSink(ErrorLogSink sink);

// Writes one failure at level 2.
void LogAutomationError(std::u16string_view message, std::u16string_view source);

}  // namespace automation
