#pragma once
// Rule texts of the reference database (TBDUD231 DSQ) are templates in the style of SQLite's formatted
// strings. They are never filled by pasting values into the text: the template is turned once into one
// statement with numbered parameters, and the values are bound to them.
//
// Conversions taken, each consuming the next argument in order:
//   %%      a literal '%'
//   %s, %q  the value as text; inside a quoted literal ('..%q..') the literal becomes the
//           concatenation of its parts and the value, so the value is exactly what the text would hold
//   %Q      the value as a quoted text; only outside quoted literals
// Anything else refuses the rule: another conversion (flags, width and precision included), a '%' at
// the end, a conversion inside a comment or a quoted identifier, %Q inside a quoted literal, or a
// parameter the text writes itself ('?', ':name', '@name', '$name').
#include <string>
#include <string_view>

namespace check {

struct CompiledRule {
  std::string sql;      // the statement, ?1 .. ?n in place of the conversions
  int arguments = 0;    // n: the rule reads the first n arguments, in order
  std::string refusal;  // why the template was refused; empty when it was not

  bool ok() const { return refusal.empty(); }
};

CompiledRule CompileRuleTemplate(std::string_view dsq);

}  // namespace check
