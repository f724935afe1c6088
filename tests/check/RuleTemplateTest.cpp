/*
 * Checks that CompileRuleTemplate turns a printf-style query text using %s, %q and %Q into SQL
 * with numbered ?N parameters. It also checks that the result records the argument count and which
 * values stood outside quotes, and that every other form is refused with empty SQL. NumericLiteral
 * is checked too: it decides whether a value outside quotes reads as an integer, as a real, or as
 * no number.
 */
#include "check/engine/RuleTemplate.h"

#include <gtest/gtest.h>

namespace {

using check::CompileRuleTemplate;

// A quoted '%s' loses its quotes and becomes ?N. When text shares the quotes it is split and
// joined with ||, so 'x%sy%qz' becomes ('x'||?1||'y'||?2||'z'). %% becomes one % in code, quoted
// text, names and comments alike.
TEST(RuleTemplateTest, ConversionsBecomeNumberedParameters) {
  const struct {
    const char* dsq;
    const char* sql;
    int arguments;
    // One entry per argument, in order; true only for a conversion written in bare code, like %s
    // after = or %q before BETWEEN.
    std::vector<bool> bare;  // which stood outside quotes
  } cases[] = {
      {"SELECT 1", "SELECT 1", 0, {}},
      {"SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = %Q;",
       "SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = ?1;",
       1,
       {false}},
      {"SELECT * FROM T WHERE A = '%s' AND B = '%q' AND C = %Q",
       "SELECT * FROM T WHERE A = ?1 AND B = ?2 AND C = ?3",
       3,
       {false, false, false}},
      {"WHERE A LIKE '%q%%'", "WHERE A LIKE (?1||'%')", 1, {false}},
      {"WHERE A = 'x%sy%qz'", "WHERE A = ('x'||?1||'y'||?2||'z')", 2, {false, false}},
      {"WHERE A = 'it''s %s'", "WHERE A = ('it''s '||?1)", 1, {false}},
      {"WHERE A = %s", "WHERE A = ?1", 1, {true}},
      {"WHERE '%s' = A AND %q BETWEEN 1 AND 2", "WHERE ?1 = A AND ?2 BETWEEN 1 AND 2", 2, {false, true}},
      {"SELECT 7 %% 3, '100%%' -- 5%% off\n", "SELECT 7 % 3, '100%' -- 5% off\n", 0, {}},
      {"SELECT \"A%%B\", [C%%], `D` /* %% */", "SELECT \"A%B\", [C%], `D` /* % */", 0, {}},
      {"SELECT 'a''b', x'00'", "SELECT 'a''b', x'00'", 0, {}},
  };
  for (const auto& c : cases) {
    const auto rule = CompileRuleTemplate(c.dsq);
    // The refusal text is streamed so a failing case shows why the template was refused.
    EXPECT_TRUE(rule.ok()) << c.dsq << ": " << rule.refusal;
    EXPECT_EQ(rule.sql, c.sql) << c.dsq;
    EXPECT_EQ(rule.arguments, c.arguments) << c.dsq;
    EXPECT_EQ(rule.bare, c.bare) << c.dsq;
  }
}

// A value that stood outside quotes was read by SQL as a numeric literal when it looked like one.
TEST(RuleTemplateTest, AValueOutsideQuotesReadsAsTheNumberItLooksLike) {
  using Number = std::optional<std::variant<int64_t, double>>;
  const struct {
    const char* value;
    Number number;
  } cases[] = {
      {"20200601", int64_t{20200601}},
      {"007", int64_t{7}},
      {"-12", int64_t{-12}},
      {"+3", int64_t{3}},
      {"1.5", 1.5},
      {".5", 0.5},
      {"2.", 2.0},
      {"1e3", 1000.0},
      {"-2.5E-1", -0.25},
      {"99999999999999999999", 1e20},  // past 64 bits: a real
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"A00000001", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"0x1F", std::nullopt},
      {"1,5", std::nullopt},
  };
  // Signs, leading zeros, a lone leading or trailing point and exponents are accepted, and an
  // integer past 64 bits becomes a real. Spaces, hex, commas, letters and incomplete forms such as
  // "-", "." or "1e" give nullopt.
  for (const auto& c : cases)
    EXPECT_EQ(check::NumericLiteral(c.value), c.number) << c.value;
}

// Each refused form must also leave sql empty, so no half-rewritten template can be run; a ?
// written by hand is refused even beside a valid %s.
TEST(RuleTemplateTest, AnythingElseIsRefused) {
  for (const char* dsq : {
           "WHERE A = %d",       // another conversion
           "WHERE A = '%5s'",    // width
           "WHERE A = '%-s'",    // flag
           "WHERE A = %z",       // SQLite's own extension
           "WHERE A = %w",       //
           "SELECT 100%",        // '%' at the end
           "WHERE A = '%Q'",     // quoted value inside a quoted text
           "WHERE \"%s\" = 1",   // inside a quoted name
           "WHERE [%s] = 1",     //
           "SELECT 1 -- %s\n",   // inside a comment
           "SELECT 1 /* %q */",  //
           "WHERE A = ?",        // a parameter of its own
           "WHERE A = ?1 AND B = %s",
           "WHERE A = x'%s'",  // inside a blob
       }) {
    const auto rule = CompileRuleTemplate(dsq);
    EXPECT_FALSE(rule.ok()) << dsq;
    EXPECT_TRUE(rule.sql.empty()) << dsq;
  }
}

}  // namespace
