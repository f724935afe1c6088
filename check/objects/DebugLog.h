#pragma once
// The check objects' debug lines: written to the program log only while [Log] Debug is on, with no
// source name.
#include <string>

namespace check {

void LogDebug(const std::string& message, int code = 0);

}  // namespace check
