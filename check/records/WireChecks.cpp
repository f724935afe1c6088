/*
 * Narrow-text checks: each byte is widened to one UTF-16 unit so the shared core digit and date
 * tests can run on it, and the control-byte tests search for NUL, 0x01 and 0x10 with an explicit
 * length.
 */
#include "check/records/WireChecks.h"

#include <string>

#include "core/records/Convert.h"

namespace check {

namespace {

// Byte by byte, so that no byte outside ASCII can read as a digit.
std::u16string Widen(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (char c : text)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace

bool IsAllDigitsA(std::string_view text) {
  return core::IsAllDigits(Widen(text));
}

bool IsDigitsOfLength(std::string_view text, size_t length) {
  return text.size() == length && IsAllDigitsA(text);
}

bool IsValidYmdA(std::string_view text) {
  return core::IsValidYmd(Widen(text));
}

bool HasWireControlByte(std::string_view text) {
  // The view is given length 3 explicitly; built from the literal alone it would stop at the
  // leading NUL and match nothing.
  return text.find_first_of(std::string_view("\x00\x01\x10", 3)) != std::string_view::npos;
}

bool HasWireControlChar(std::u16string_view text) {
  return text.find_first_of(std::u16string_view(u"\u0000\u0001\u0010", 3)) != std::u16string_view::npos;
}

}  // namespace check
