/*
 * Turns a rule template into one SQL statement with numbered parameters in a single left-to-right
 * pass, and reads a value as a number where it stood outside quotes. Compiler walks the text once
 * and hands quotes, comments and '%' to handlers. Those handlers copy text into the result, write
 * "?n" for each value conversion and record, per argument, whether it stood bare. The first
 * refusal stops the walk and empties the statement, so only the reason remains. NumericLiteral
 * decides the number a bare argument is bound as.
 */
#include "check/engine/RuleTemplate.h"

#include <charconv>
#include <vector>

namespace check {
namespace {

// Bytes from 0x80 up count as name characters, so a multibyte name ending in x is not taken as a
// blob prefix; used only by the blob test in Literal.
bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

class Compiler {
 public:
  explicit Compiler(std::string_view text) : m_text(text) {}

  CompiledRule Run() {
    // The loop also ends at the first refusal, since m_result.ok() turns false; a handler that
    // refuses returns without moving past the offending text.
    while (m_pos < m_text.size() && m_result.ok()) {
      const char c = m_text[m_pos];
      if (c == '\'') {
        Literal();
      } else if (c == '"' || c == '`' || c == '[') {
        Quoted(c == '[' ? ']' : c);
      } else if (c == '-' && Peek(1) == '-') {
        Comment("\n");
      } else if (c == '/' && Peek(1) == '*') {
        Comment("*/");
      } else if (c == '%') {
        Conversion();
      } else if (c == '?') {
        Refuse("the text writes a parameter of its own");
      } else {
        m_result.sql += c;
        ++m_pos;
      }
    }
    // The statement and the argument kinds are emptied on refusal, so no partly compiled text can
    // be prepared; refusal keeps the reason.
    if (!m_result.ok()) {
      m_result.sql.clear();
      m_result.bare.clear();
    }
    return std::move(m_result);
  }

 private:
  // Past the end this gives '\0', which Conversion reads as a '%' that ends the text.
  char Peek(size_t ahead) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

  // Only the first reason is kept, with the offset where it was met, e.g. "unknown conversion %d
  // (at 12)".
  void Refuse(std::string why) {
    if (m_result.ok())
      m_result.refusal = why + " (at " + std::to_string(m_pos) + ")";
  }

  // Parameters are numbered from 1 in order of appearance: the third conversion becomes "?3" and
  // bare[2] records its kind.
  std::string NextParameter(bool bare) {
    m_result.bare.push_back(bare);
    return "?" + std::to_string(++m_result.arguments);
  }

  // m_pos on '%' outside any quote: "%%" or a value conversion.
  void Conversion() {
    // Outside quotes %s and %q are bare and %Q is not, since its value was quoted text: "A = %Q
    // AND B = %s" becomes "A = ?1 AND B = ?2" with bare {false, true}.
    const char type = Peek(1);
    if (type == '%') {
      m_result.sql += '%';
    } else if (type == 's' || type == 'q' || type == 'Q') {
      m_result.sql += NextParameter(type != 'Q');
    } else {
      Refuse(type == '\0' ? "a '%' ends the text" : std::string("unknown conversion %") + type);
      return;
    }
    m_pos += 2;
  }

  // m_pos on the opening quote of a text literal. Its parts are kept as literals; a value conversion
  // inside splits it, and the parts and values are joined with '||'.
  void Literal() {
    // A quote right after x or X that follows no name character opens a blob: in "x'..'" it does,
    // in "max'..'" it does not, because 'a' precedes the x.
    const bool blob = !m_result.sql.empty() && (m_result.sql.back() == 'x' || m_result.sql.back() == 'X') &&
                      (m_result.sql.size() < 2 || !IsIdentifierChar(m_result.sql[m_result.sql.size() - 2]));
    std::vector<std::string> pieces;  // quoted literals and parameters, in order
    std::string current;
    bool values = false;
    ++m_pos;
    for (;;) {
      if (m_pos >= m_text.size()) {
        // Unterminated: give it to SQLite as it stands, which refuses it.
        m_result.sql += '\'' + current;
        return;
      }
      const char c = m_text[m_pos];
      if (c == '\'') {
        // A doubled quote stays doubled, so the part is still a valid literal when it is quoted
        // again below.
        if (Peek(1) == '\'') {
          current += "''";
          m_pos += 2;
          continue;
        }
        ++m_pos;
        break;
      }
      if (c == '%') {
        const char type = Peek(1);
        if (type == '%') {
          current += '%';
        } else if ((type == 's' || type == 'q') && blob) {
          Refuse("a conversion inside a blob literal");
          return;
        } else if (type == 's' || type == 'q') {
          // Inside quotes a value is always bound as text (bare false). For example 'A%qB' becomes
          // ('A'||?1||'B'), and '%s' alone becomes just ?1.
          if (!current.empty())
            pieces.push_back('\'' + current + '\'');
          current.clear();
          pieces.push_back(NextParameter(false));
          values = true;
        } else {
          Refuse(type == 'Q' ? "%Q inside a quoted text" : std::string("unknown conversion %") + type);
          return;
        }
        m_pos += 2;
        continue;
      }
      current += c;
      ++m_pos;
    }
    // A literal without conversions is copied unchanged, except that each "%%" becomes a single
    // '%'.
    if (!values) {
      m_result.sql += '\'' + current + '\'';
      return;
    }
    if (!current.empty())
      pieces.push_back('\'' + current + '\'');
    if (pieces.size() == 1) {
      m_result.sql += pieces.front();
      return;
    }
    // The parentheses keep the joined parts one operand wherever the literal stood.
    m_result.sql += '(';
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0)
        m_result.sql += "||";
      m_result.sql += pieces[i];
    }
    m_result.sql += ')';
  }

  // m_pos on the opening quote of an identifier ("..", `..`, [..]): copied through; only "%%" inside.
  void Quoted(char close) {
    m_result.sql += m_text[m_pos++];
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos];
      if (c == '%') {
        if (Peek(1) != '%') {
          Refuse("a conversion inside a quoted name");
          return;
        }
        m_result.sql += '%';
        m_pos += 2;
        continue;
      }
      m_result.sql += c;
      ++m_pos;
      if (c == close) {
        // A doubled " or ` stays inside the name; a ']' cannot be doubled, so the first one closes
        // a bracketed name.
        if (close != ']' && Peek(0) == close) {  // doubled quote inside the name
          m_result.sql += close;
          ++m_pos;
          continue;
        }
        return;
      }
    }
  }

  // m_pos on "--" or "/*": copied through to its end; only "%%" inside.
  void Comment(std::string_view end) {
    const size_t stop = m_text.find(end, m_pos + 2);
    const size_t last = stop == std::string_view::npos ? m_text.size() : stop + end.size();
    while (m_pos < last) {
      if (m_text[m_pos] == '%') {
        if (Peek(1) != '%') {
          Refuse("a conversion inside a comment");
          return;
        }
        m_result.sql += '%';
        m_pos += 2;
        continue;
      }
      m_result.sql += m_text[m_pos++];
    }
  }

  std::string_view m_text;
  size_t m_pos = 0;
  CompiledRule m_result;
};

}  // namespace

CompiledRule CompileRuleTemplate(std::string_view dsq) {
  return Compiler(dsq).Run();
}

// The whole value is checked against the numeric grammar before conversion. For example "20200101"
// gives the integer 20200101 and "1.5e3" gives 1500.0. Both ".5" and "5." read as reals, while
// "-", "1e", " 12" and "12abc" give nothing and are bound as text.
std::optional<std::variant<int64_t, double>> NumericLiteral(std::string_view value) {
  auto digits = [&](size_t& at) {
    const size_t from = at;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9')
      ++at;
    return at - from;
  };
  size_t at = 0;
  if (at < value.size() && (value[at] == '+' || value[at] == '-'))
    ++at;
  const size_t integral = digits(at);
  size_t fraction = 0;
  bool real = false;
  if (at < value.size() && value[at] == '.') {
    ++at;
    fraction = digits(at);
    real = true;
  }
  // A sign alone, or a lone '.', has no digits and is no number.
  if (integral + fraction == 0)
    return std::nullopt;
  if (at < value.size() && (value[at] == 'e' || value[at] == 'E')) {
    ++at;
    if (at < value.size() && (value[at] == '+' || value[at] == '-'))
      ++at;
    if (digits(at) == 0)
      return std::nullopt;
    real = true;
  }
  if (at != value.size())
    return std::nullopt;
  // from_chars takes no '+'.
  const std::string_view number = value[0] == '+' ? value.substr(1) : value;
  const char* const end = number.data() + number.size();
  if (!real) {
    int64_t whole = 0;
    if (const auto r = std::from_chars(number.data(), end, whole); r.ec == std::errc() && r.ptr == end)
      return whole;
    // Past 64 bits a whole number is read as a real, as SQL reads such a literal.
  }
  // A real out of double range, such as "1e999", fails here and gives nothing, so it is bound as
  // text.
  double x = 0;
  if (const auto r = std::from_chars(number.data(), end, x); r.ec == std::errc() && r.ptr == end)
    return x;
  return std::nullopt;
}

}  // namespace check
