#pragma once
// The white space that property puts, medicine entries and reasons are trimmed of: the set the C run
// time's tests knew in the original program, fixed here so that the process locale never changes it.
//  - wide text: the ASCII controls tab to carriage return, the blank, and the ideographic space that
//    Korean input methods type;
//  - narrow text (CP949 bytes): the ASCII controls tab to carriage return and the blank. No byte of a
//    CP949 double-byte character falls in that range, so trimming never cuts a character.
#include <string>
#include <string_view>

namespace core {

bool IsWideSpace(char16_t c);
bool IsNarrowSpace(char c);

std::u16string TrimWide(std::u16string_view text);
std::string TrimNarrow(std::string_view text);

}  // namespace core
