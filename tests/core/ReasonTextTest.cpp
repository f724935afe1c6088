#include "core/reasons/ReasonText.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"
#include "tests/support/fixtures/TempHome.h"

using namespace core;

namespace {

TEST(ReasonChars, ClassIsAnUnsignedRangeTestOnTheCodeUnit) {
  struct Case {
    char16_t ch;
    int cls;
  } cases[] = {
      {0x002F, 7}, {0x0030, 1}, {0x0039, 1}, {0x003A, 7}, {0x0040, 7}, {0x0041, 2}, {0x005A, 2},
      {0x005B, 7}, {0x0060, 7}, {0x0061, 3}, {0x007A, 3}, {0x007B, 7}, {0x3130, 7}, {0x3131, 5},
      {0x314E, 5}, {0x314F, 6}, {0x3163, 6}, {0x3164, 7}, {0xABFF, 7}, {0xAC00, 4}, {0xD79D, 4},
      {0xD79E, 7}, {0xD7A3, 7}, {0xD800, 7}, {0xDFFF, 7}, {0xFF21, 7}, {0x0020, 7},
  };
  for (const auto& c : cases) {
    CDURChar ch(c.ch);
    EXPECT_EQ(ch.m_nClass, c.cls) << std::hex << static_cast<unsigned>(c.ch);
    EXPECT_EQ(ch.m_ch, c.ch);
  }
}

TEST(ReasonChars, SplitAppendsOneRecordPerCodeUnitInOrder) {
  CDURCharList list;
  SplitReasonChars(u"x", list);
  SplitReasonChars(u"가1\U0001F600", list);  // the emoji is two surrogate halves
  ASSERT_EQ(list.GetCount(), 5);
  const char16_t expected[] = {u'x', u'가', u'1', 0xD83D, 0xDE00};
  const int classes[] = {3, 4, 1, 7, 7};
  auto pos = list.GetHeadPosition();
  for (int i = 0; i < 5; ++i) {
    const CDURChar* c = list.GetNext(pos);
    EXPECT_EQ(c->m_ch, expected[i]);
    EXPECT_EQ(c->m_nClass, classes[i]);
  }
}

// A program folder whose reference database m.db holds the list of meaningless texts.
class ReasonTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_cfgDur.Initialize()); }

  void MakeReferenceDb(bool withTable) {
    core::CppSQLite3DB db;
    db.open(g_cfgDur->m_strRefDbPathUtf8);
    if (!withTable) {
      db.execDML("CREATE TABLE OTHER(X TEXT)");
      return;
    }
    db.execDML(
        "CREATE TABLE TBDUD230(EXM_KND_CD VARCHAR2(2), CND_CD VARCHAR2(1), OFFR_MSG VARCHAR2(200), "
        "INFM_CD NUMBER)");
    const char* rows[][3] = {
        {"NS", "1", "의미없음"},     // exact match only
        {"NS", "0", "테스트"},       // contained anywhere
        {"NS", "0", "5%할인"},       // '%' is a literal character here
        {"NS", "1", "O'Neil 요청"},  // a quote inside a listed message
        {"NS", "0", "abc"},
        {"XX", "1", "다른종류"},  // not an 'NS' entry
        {"XX", "0", "무관"},
        {"NS", "0", ""},  // an empty message matches nothing
        {"NS", "1", ""},
    };
    for (const auto& r : rows)
      db.execDML("INSERT INTO TBDUD230(EXM_KND_CD, CND_CD, OFFR_MSG) VALUES(?, ?, ?)", {r[0], r[1], r[2]});
    db.execDML("INSERT INTO TBDUD230(EXM_KND_CD, CND_CD, OFFR_MSG) VALUES('NS', '0', NULL)");
  }

  tvxtest::TempHome m_home;
};

TEST_F(ReasonTextTest, CharacterRulesDecideWithoutTheDatabase) {
  // No m.db at all: any text that reached the database would give 21.
  struct Case {
    std::u16string text;
    int verdict;
  } cases[] = {
      {u"", 12},
      {u"1234", 13},
      {u"7", 13},
      {u"a", 14},
      {u"Z", 14},
      {u"...!", 15},
      {u" ", 15},
      {u"\uD7A3", 15},  // one of the last six syllables counts as "other"
      {u"\uD7A3\uD79E", 15},
      {u"a.", 16},
      {u"!Q ", 16},
      {u"\u314B\u314B", 17},  // bare consonants
      {u"\u314B!", 17},
      {u"\u314F", 17},  // a lone vowel
      {u"aaaa", 18},
      {u"QQ", 18},
      {u"\uAC00\u314F", 19},  // a syllable with a lone jamo
      {u"ab\u3131", 19},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValidateReasonText(c.text), c.verdict) << testing::PrintToString(c.text);
}

TEST_F(ReasonTextTest, TextsPassingTheCharacterRulesNeedTheReferenceDatabase) {
  // Without m.db these reach the database step; the reference database is never created.
  for (const std::u16string text : {u"\uAC00", u"1a", u"aAa", u"ab", u"환자 요청"})
    EXPECT_EQ(ValidateReasonText(text), 21) << testing::PrintToString(text);
  EXPECT_FALSE(plat::FileExists(g_cfgDur->m_strRefDbPathUtf8));
}

TEST_F(ReasonTextTest, ReferenceListDecidesTheRest) {
  MakeReferenceDb(true);
  struct Case {
    std::u16string text;
    int verdict;
  } cases[] = {
      {u"의미없음", 24},                                   // exact 'NS' entry
      {u"의미없음 아님", 0},                               // an exact entry is not a containment entry
      {u"테스트", 24},       {u"이건 테스트 입니다", 24},  // contains a containment entry
      {u"5%할인 적용", 24},  {u"5X할인 적용", 0},          // '%' in the entry is not a wildcard
      {u"O'Neil 요청", 24},                                // a quote is judged literally
      {u"O'Neil 요청함", 0}, {u"환자's 요청", 0},
      {u"xABCx 사유", 24},                              // containment ignores ASCII case, as a LIKE test does
      {u"다른종류", 0},                                 // the entry is not of kind 'NS'
      {u"무관한 사유", 0},   {u"환자 요청에 의함", 0},  // empty and NULL entries match nothing
      {u"\uAC00", 0},        {u"1a", 0},
      {u"테스트\xD800", 24},  // a broken surrogate does not hide the rest of the text
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValidateReasonText(c.text), c.verdict) << testing::PrintToString(c.text);
}

TEST_F(ReasonTextTest, ReferenceDatabaseWithoutTheTableGives22) {
  MakeReferenceDb(false);
  EXPECT_EQ(ValidateReasonText(u"환자 요청"), 22);
  EXPECT_EQ(ValidateReasonText(u"aaaa"), 18);  // character rules still come first
}

}  // namespace
