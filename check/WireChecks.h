#pragma once
// Tests of narrow wire texts used by the request validations: byte lengths, ASCII digits and dates.
#include <string_view>

namespace check {

// Every byte is an ASCII digit; true for an empty text.
bool IsAllDigitsA(std::string_view text);
// Exactly `length` bytes, all ASCII digits.
bool IsDigitsOfLength(std::string_view text, size_t length);
// Eight ASCII digits yyyymmdd forming a real calendar date.
bool IsValidYmdA(std::string_view text);

}  // namespace check
