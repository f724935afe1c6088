/*
 * Tests the text conversions between UTF-16, UTF-8 and CP949: round trips of Hangul, what stands
 * in for characters and bytes that have no form, prefixes cut only at character boundaries,
 * formatting in the C locale and the ASCII-only helpers.
 */
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "tests/support/fixtures/CommaLocale.h"

using namespace plat;

// Each path must reach the same CP949 bytes, both directly from UTF-16 and by way of UTF-8, and
// the reverse conversions must give back the original text.
TEST(Text, HangulRoundTripsThroughCp949AndUtf8) {
  const std::u16string wide = u"가나다 abc 힣";
  const std::string cp = Utf16ToCp949(wide);
  EXPECT_EQ(cp, std::string("\xB0\xA1\xB3\xAA\xB4\xD9 abc \xC6\x52"));
  EXPECT_EQ(Cp949ToUtf16(cp), wide);
  EXPECT_EQ(Utf8ToCp949(Utf16ToUtf8(wide)), cp);
  EXPECT_EQ(Cp949ToUtf8(cp), "가나다 abc 힣");
}

// An unmappable character costs one '?' whatever its UTF-16 length, so the surrogate pair of a
// supplementary character gives one byte, not two.
TEST(Text, CharactersWithoutCp949FormBecomeQuestionMarks) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"a\u0E01b", "a?b"},     // Thai letter is outside CP949
      {u"\U0001F600", "?"},     // a supplementary character is one '?'
      {u"x\xD800y", "x?y"},     // lone surrogate
      {u"\u3131", "\xA4\xA1"},  // a lone jamo has a form
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf16ToCp949(c.in), c.out);
}

// In these cases bad CP949 gives one '?' and bad UTF-8 one U+FFFD for each rejected byte, while a
// valid four-byte sequence still survives the round trip.
TEST(Text, InvalidInputNeverThrows) {
  EXPECT_EQ(Cp949ToUtf16(std::string("a\xB0", 2)), u"a?");  // cut double-byte character
  EXPECT_EQ(Cp949ToUtf16(std::string("\xFF\xFF")), u"??");
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");                    // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong form
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

// The prefix is the longest one within the limit that ends on a character boundary. The bytes here
// are a, then 가 in bytes 1-2, then 나 in bytes 3-4, so a limit of 2 falls back to 1 and a limit of
// 4 falls back to 3.
TEST(Text, PrefixNeverEndsInsideADoubleByteCharacter) {
  const std::string cp = Utf16ToCp949(u"a가나");  // 1 + 2 + 2 bytes
  EXPECT_EQ(Cp949PrefixLength(cp, 2), 1u);
  EXPECT_EQ(Cp949PrefixLength(cp, 3), 3u);
  EXPECT_EQ(Cp949PrefixLength(cp, 4), 3u);
  EXPECT_EQ(Cp949PrefixLength(cp, 99), 5u);
}

// The process runs in a locale whose decimal point is ','.
TEST(Text, FormatUsesTheCLocaleWhateverTheProcessLocale) {
  tvxtest::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "localedef and the locale sources (package locales) are needed";
  EXPECT_EQ(FormatC("%.4f|%ld", 1.5, 42L), "1.5000|42");
}

// Only ASCII letters change case, and the Hangul bytes stay as they are. Blanks are trimmed at
// both ends only, so the inner space stays.
TEST(Text, AsciiHelpers) {
  EXPECT_TRUE(AsciiIEquals("Server", "SERVER"));
  EXPECT_FALSE(AsciiIEquals("Server", "Serve"));
  EXPECT_EQ(AsciiUpper("aZ가"), "AZ가");
  EXPECT_EQ(TrimBlanks(" \tab c\r\n"), "ab c");
  EXPECT_EQ(TrimBlanks16(u"  가 "), u"가");
}
