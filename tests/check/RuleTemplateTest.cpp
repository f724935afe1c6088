#include "check/RuleTemplate.h"

#include <gtest/gtest.h>

namespace {

using check::CompileRuleTemplate;

TEST(RuleTemplateTest, ConversionsBecomeNumberedParameters) {
  const struct {
    const char* dsq;
    const char* sql;
    int arguments;
  } cases[] = {
      {"SELECT 1", "SELECT 1", 0},
      {"SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = %Q;", "SELECT DSQ FROM TBDUD231 WHERE EXM_KND_CD = ?1;",
       1},
      {"SELECT * FROM T WHERE A = '%s' AND B = '%q' AND C = %Q",
       "SELECT * FROM T WHERE A = ?1 AND B = ?2 AND C = ?3", 3},
      {"WHERE A LIKE '%q%%'", "WHERE A LIKE (?1||'%')", 1},
      {"WHERE A = 'x%sy%qz'", "WHERE A = ('x'||?1||'y'||?2||'z')", 2},
      {"WHERE A = 'it''s %s'", "WHERE A = ('it''s '||?1)", 1},
      {"WHERE A = %s", "WHERE A = ?1", 1},
      {"SELECT 7 %% 3, '100%%' -- 5%% off\n", "SELECT 7 % 3, '100%' -- 5% off\n", 0},
      {"SELECT \"A%%B\", [C%%], `D` /* %% */", "SELECT \"A%B\", [C%], `D` /* % */", 0},
      {"SELECT 'a''b', x'00'", "SELECT 'a''b', x'00'", 0},
  };
  for (const auto& c : cases) {
    const auto rule = CompileRuleTemplate(c.dsq);
    EXPECT_TRUE(rule.ok()) << c.dsq << ": " << rule.refusal;
    EXPECT_EQ(rule.sql, c.sql) << c.dsq;
    EXPECT_EQ(rule.arguments, c.arguments) << c.dsq;
  }
}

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
