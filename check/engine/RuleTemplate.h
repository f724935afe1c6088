#pragma once
// Rule texts of the reference database (TBDUD231 DSQ) are templates in the style of SQLite's formatted
// strings. They are never filled by pasting values into the text: the template is turned once into one
// statement with numbered parameters, and the values are bound to them.
//
// Conversions taken, each consuming the next argument in order:
//   %%      a literal '%'
//   %s, %q  inside a quoted literal ('..%q..') the value as text: the literal becomes the concatenation
//           of its parts and the value, so the value is exactly what the text would hold. Outside
//           quotes the value stood in the text as it is, so one that reads as a number was a number
//           there (`%s BETWEEN 20200101 AND 20201231`): it is bound as that number (`bare`), any other
//           value as text
//   %Q      the value as a quoted text; only outside quoted literals
// Anything else refuses the rule: another conversion (flags, width and precision included), a '%' at
// the end, a conversion inside a comment or a quoted identifier, %Q inside a quoted literal, or a
// parameter the text writes itself ('?', ':name', '@name', '$name').
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace check {

struct CompiledRule {
  std::string sql;         // the statement, ?1 .. ?n in place of the conversions
  int arguments = 0;       // n: the rule reads the first n arguments, in order
  std::vector<bool> bare;  // per argument: it stood outside quotes (%s or %q)
  std::string refusal;     // why the template was refused; empty when it was not

  bool ok() const { return refusal.empty(); }
};

CompiledRule CompileRuleTemplate(std::string_view dsq);

// The number a value outside quotes stood for in the filled text: a decimal integer (64-bit) or a
// decimal real with an optional sign, fraction and exponent, as SQL reads a numeric literal; nothing
// for any other value (bound as text).
std::optional<std::variant<int64_t, double>> NumericLiteral(std::string_view value);

}  // namespace check
