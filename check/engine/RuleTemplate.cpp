#include "check/engine/RuleTemplate.h"

#include <charconv>
#include <vector>

namespace check {
namespace {

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

class Compiler {
 public:
  explicit Compiler(std::string_view text) : text_(text) {}

  CompiledRule Run() {
    while (pos_ < text_.size() && result_.ok()) {
      const char c = text_[pos_];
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
        result_.sql += c;
        ++pos_;
      }
    }
    if (!result_.ok()) {
      result_.sql.clear();
      result_.bare.clear();
    }
    return std::move(result_);
  }

 private:
  char Peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  void Refuse(std::string why) {
    if (result_.ok())
      result_.refusal = why + " (at " + std::to_string(pos_) + ")";
  }

  std::string NextParameter(bool bare) {
    result_.bare.push_back(bare);
    return "?" + std::to_string(++result_.arguments);
  }

  // pos_ on '%' outside any quote: "%%" or a value conversion.
  void Conversion() {
    const char type = Peek(1);
    if (type == '%') {
      result_.sql += '%';
    } else if (type == 's' || type == 'q' || type == 'Q') {
      result_.sql += NextParameter(type != 'Q');
    } else {
      Refuse(type == '\0' ? "a '%' ends the text" : std::string("unknown conversion %") + type);
      return;
    }
    pos_ += 2;
  }

  // pos_ on the opening quote of a text literal. Its parts are kept as literals; a value conversion
  // inside splits it, and the parts and values are joined with '||'.
  void Literal() {
    const bool blob = !result_.sql.empty() && (result_.sql.back() == 'x' || result_.sql.back() == 'X') &&
                      (result_.sql.size() < 2 || !IsIdentifierChar(result_.sql[result_.sql.size() - 2]));
    std::vector<std::string> pieces;  // quoted literals and parameters, in order
    std::string current;
    bool values = false;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        // Unterminated: give it to SQLite as it stands, which refuses it.
        result_.sql += '\'' + current;
        return;
      }
      const char c = text_[pos_];
      if (c == '\'') {
        if (Peek(1) == '\'') {
          current += "''";
          pos_ += 2;
          continue;
        }
        ++pos_;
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
          if (!current.empty())
            pieces.push_back('\'' + current + '\'');
          current.clear();
          pieces.push_back(NextParameter(false));
          values = true;
        } else {
          Refuse(type == 'Q' ? "%Q inside a quoted text" : std::string("unknown conversion %") + type);
          return;
        }
        pos_ += 2;
        continue;
      }
      current += c;
      ++pos_;
    }
    if (!values) {
      result_.sql += '\'' + current + '\'';
      return;
    }
    if (!current.empty())
      pieces.push_back('\'' + current + '\'');
    if (pieces.size() == 1) {
      result_.sql += pieces.front();
      return;
    }
    result_.sql += '(';
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0)
        result_.sql += "||";
      result_.sql += pieces[i];
    }
    result_.sql += ')';
  }

  // pos_ on the opening quote of an identifier ("..", `..`, [..]): copied through; only "%%" inside.
  void Quoted(char close) {
    result_.sql += text_[pos_++];
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '%') {
        if (Peek(1) != '%') {
          Refuse("a conversion inside a quoted name");
          return;
        }
        result_.sql += '%';
        pos_ += 2;
        continue;
      }
      result_.sql += c;
      ++pos_;
      if (c == close) {
        if (close != ']' && Peek(0) == close) {  // doubled quote inside the name
          result_.sql += close;
          ++pos_;
          continue;
        }
        return;
      }
    }
  }

  // pos_ on "--" or "/*": copied through to its end; only "%%" inside.
  void Comment(std::string_view end) {
    const size_t stop = text_.find(end, pos_ + 2);
    const size_t last = stop == std::string_view::npos ? text_.size() : stop + end.size();
    while (pos_ < last) {
      if (text_[pos_] == '%') {
        if (Peek(1) != '%') {
          Refuse("a conversion inside a comment");
          return;
        }
        result_.sql += '%';
        pos_ += 2;
        continue;
      }
      result_.sql += text_[pos_++];
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  CompiledRule result_;
};

}  // namespace

CompiledRule CompileRuleTemplate(std::string_view dsq) {
  return Compiler(dsq).Run();
}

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
  double x = 0;
  if (const auto r = std::from_chars(number.data(), end, x); r.ec == std::errc() && r.ptr == end)
    return x;
  return std::nullopt;
}

}  // namespace check
