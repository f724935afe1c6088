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
// Holds a byte that the message body uses as a separator (0x01, 0x10) or that ends a text (0x00): such
// a value would not travel as it was given.
bool HasWireControlByte(std::string_view text);
bool HasWireControlChar(std::u16string_view text);

}  // namespace check
