#pragma once
// Connection texts of the form "Key=Value;Key=Value": building them with values that cannot
// change the text's structure (a value holding ';', a quote or blanks at its edges is written in
// double quotes, a quote inside doubled), reading them back, and leaving the passwords out.
#include <string>
#include <utility>
#include <vector>

namespace olvix {

// The value as it stands when it is plain, else quoted.
std::u16string ConnectionValue(const std::u16string& value);

using ConnectionPairs = std::vector<std::pair<std::u16string, std::u16string>>;
ConnectionPairs ParseConnectionText(const std::u16string& text);
// The value of a key (ASCII case ignored), "" when absent.
std::u16string ConnectionKey(const ConnectionPairs& pairs, const std::u16string& key);
// Gives `key` this value alone: every pair of that key (ASCII case ignored) goes, one new pair comes.
void SetConnectionKey(ConnectionPairs& pairs, const std::u16string& key, const std::u16string& value);
// The text without its password keys ("Password", "PWD", "Jet OLEDB:Database Password").
std::u16string WithoutPasswords(const std::u16string& text);

}  // namespace olvix
