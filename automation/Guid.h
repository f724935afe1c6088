#pragma once
// Class, interface and library identifiers, written as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace automation {

struct Guid {
  std::array<uint8_t, 16> bytes{};  // in the order the text shows them

  // Accepts the form with or without braces, hex digits in either case.
  static std::optional<Guid> Parse(std::u16string_view text);
  static Guid FromText(std::u16string_view text);  // for literals: throws std::invalid_argument

  std::u16string ToString() const;  // upper case, with braces
  friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace automation
