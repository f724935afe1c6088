/*
 * Tests reading the installation's error log. ReadErrorLog walks log files in descending name
 * order and keeps level-two lines with three tab-separated fields, at most ten per file. The help
 * lookups derive a five-digit code from a message and return a topic or log file only when it
 * exists on disk. Each test builds its own TempInstall and writes lines in the resident program's
 * format through LogLine.
 */
#include "diagnosis/ErrorLog.h"

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/diagnosis/DiagFixture.h"

using namespace diag;
using diagtest::TempInstall;

namespace {

// Level 2 is the level ReadErrorLog keeps, so lines made here are found.
std::string Error(const std::string& message, int code) {
  return TempInstall::LogLine(2, message, code);
}

std::vector<std::string> Flatten(const std::vector<ErrorLogLine>& lines) {
  std::vector<std::string> out;
  for (const ErrorLogLine& l : lines)
    out.push_back(plat::Utf16ToUtf8(l.date) + " " + plat::Utf16ToUtf8(l.message));
  return out;
}

TEST(ErrorLog, NewestFilesFirstAndLinesInFileOrder) {
  TempInstall install;
  install.Write("log/log_20240101.txt", Error("첫날", 11000));
  install.Write("log/log_20240102.txt",
                Error("둘째 날 A", 12001) + TempInstall::LogLine(8, "정보", 0) + Error("둘째 날 B", 12002));
  install.Write("log/log_20240103.txt", Error("셋째 날", 12005));
  install.Write("log/log_20240103_1.txt", Error("디버그 실행", 12006));
  // notes.txt sorts above every log_ name, and readme.md is skipped because it is not a .txt file.
  install.Write("log/notes.txt", Error("메모", 1));
  install.Write("log/readme.md", Error("not a log", 2));

  struct Case {
    int files;
    std::vector<std::string> lines;
  };
  // The count is of files, not lines. The date is the name from its fifth character, at most eight
  // characters long, so "notes.txt" gives "s.txt". log_20240103_1.txt comes before
  // log_20240103.txt because '_' sorts above '.'. Asking for 9 files takes all there are, and 0
  // takes none.
  const Case cases[] = {
      {1, {"s.txt 메모:Src(1)"}},
      {3, {"s.txt 메모:Src(1)", "20240103 디버그 실행:Src(12006)", "20240103 셋째 날:Src(12005)"}},
      {9,
       {"s.txt 메모:Src(1)", "20240103 디버그 실행:Src(12006)", "20240103 셋째 날:Src(12005)",
        "20240102 둘째 날 A:Src(12001)", "20240102 둘째 날 B:Src(12002)", "20240101 첫날:Src(11000)"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    EXPECT_EQ(Flatten(ReadErrorLog(install.folder(), c.files)), c.lines);
  }
}

TEST(ErrorLog, AcceptsOnlyThreeFieldLinesOfLevelTwo) {
  TempInstall install;
  const std::string longMessage(1500, 'x');
  // Seven are expected to be kept. Levels 08, 16 and 12 are dropped, an extra or trailing tab in
  // the message drops its line, and the blank line has no fields.
  const std::string lines =
      std::string("09:00:00\t02\tlevel two padded(12001)\r\n") + "09:00:01\t2\tlevel two plain(12002)\r\n" +
      "09:00:02\t08\tinformation(0)\r\n" + "09:00:03\t16\tdebug(0)\r\n" + "09:00:04\t12\ttwelve(0)\r\n" +
      "09:00:05\t02\tmessage\twith a tab(12003)\r\n" + "09:00:06\t\t02\tdouble tab(12004)\r\n" +
      "09:00:07\t02\ttrailing tab\t\r\n" + "\r\n" + "09:00:08\t 2\tleading blank(12005)\r\n" +
      "09:00:09\t02\t" + longMessage + "(12006)\r\n" + "09:00:10\t02\tbad \xB0\xFF code page(12007)\r\n" +
      "09:00:11\t02\tlone\rcarriage return(12008)";  // and no line end at the end
  install.Write("LOG/log_20240101.TXT", lines);
  const std::vector<ErrorLogLine> found = ReadErrorLog(install.folder(), 3);
  std::vector<std::u16string> messages;
  for (const ErrorLogLine& l : found) {
    EXPECT_EQ(l.date, u"20240101");
    messages.push_back(l.message);
  }
  // The 1500-byte line arrives in pieces of 1023 bytes: the first (cut) piece is a line of its own, the
  // rest has no fields to speak of.
  const std::u16string firstPiece = plat::Utf8ToUtf16(longMessage.substr(0, 1023 - 12));
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages[0], u"level two padded(12001)");
  EXPECT_EQ(messages[1], u"level two plain(12002)");
  EXPECT_EQ(messages[2], u"double tab(12004)");  // "\t02" as its second field still reads as 2
  EXPECT_EQ(messages[3], u"leading blank(12005)");
  EXPECT_EQ(messages[4], firstPiece);
  EXPECT_EQ(messages[5].substr(0, 4), u"bad ");  // undecodable bytes replaced, nothing thrown
  EXPECT_EQ(messages[5].substr(messages[5].size() - 16), u"code page(12007)");
  // A lone CR stays inside the message, and the last line is read although no line end follows it.
  EXPECT_EQ(messages[6], u"lone\rcarriage return(12008)");
}

TEST(ErrorLog, TakesAtMostTenLinesOfAFileAndCountsUnreadableFiles) {
  TempInstall install;
  std::string many;
  for (int i = 0; i < 12; ++i)
    many += Error("줄 " + std::to_string(i), 12000 + i);
  install.Write("log/log_20240102.txt", many);
  install.Write("log/log_20240101.txt", Error("전날", 11000));
  // The folder named like a log takes one of the counted files but yields no lines, so a count of
  // 2 reads only the 0102 file and a count of 3 also reaches 0101.
  install.Write("log/log_20240103.txt/.keep", "");  // a folder with a log's name
  const std::vector<ErrorLogLine> two = ReadErrorLog(install.folder(), 2);
  // Twelve lines written, ten kept: the first ten in file order.
  ASSERT_EQ(two.size(), 10u);
  EXPECT_EQ(two.front().message, u"줄 0:Src(12000)");
  EXPECT_EQ(two.back().message, u"줄 9:Src(12009)");
  const std::vector<ErrorLogLine> three = ReadErrorLog(install.folder(), 3);
  ASSERT_EQ(three.size(), 11u);
  EXPECT_EQ(three.back().message, u"전날:Src(11000)");

  TempInstall empty;
  EXPECT_TRUE(ReadErrorLog(empty.folder(), 3).empty());  // no log folder
}

TEST(ErrorLog, HelpCodeIsFiveDigitsAfterTheLastParenthesis) {
  struct Case {
    const char16_t* message;
    const char* code;  // nullptr: none
  };
  // The code is the first five digits after the last '(', so "123456" gives "12345"; without a
  // parenthesis the message's leading digits are used. Fewer than five ASCII digits there give
  // none, which covers zero, a sign, a letter or full-width digits.
  const Case cases[] = {
      {u"[ERR] 접속 실패:Src(12001)", "12001"},
      {u"a(1)b:Src(12002)", "12002"},
      {u"12345 without parenthesis", "12345"},
      {u"long(123456)", "12345"},
      {u"no code:Src(0)", nullptr},
      {u"negative(-1)", nullptr},
      {u"letters(1200a)", nullptr},
      {u"path(../..)", nullptr},
      {u"full-width(１２００１)", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.message));
    const auto code = ErrorHelpCode(c.message);
    ASSERT_EQ(code.has_value(), c.code != nullptr);
    if (c.code) {
      EXPECT_EQ(*code, c.code);
    }
  }
}

TEST(ErrorLog, TopicsAndLogFilesAreOpenedOnlyWhenTheyExist) {
  TempInstall install;
  // The returned topic path equals the one written, with the Help folder and .HTM spelled as here.
  const std::string topic = install.Write("Help/ErrorCode_12001.HTM", "<html/>");
  const std::string log = install.Write("log/log_20240101.txt", "");
  // This file's seven-digit date must not match a seven-character date, and neither may a date
  // with a letter or the "s.txt" form that ReadErrorLog can produce.
  install.Write("log/log_2024010.txt", "");
  EXPECT_EQ(ErrorHelpTopic(install.folder(), u"x:Src(12001)"), topic);
  EXPECT_FALSE(ErrorHelpTopic(install.folder(), u"x:Src(12002)"));
  EXPECT_FALSE(ErrorHelpTopic(install.folder(), u"x:Src(0)"));

  EXPECT_EQ(ErrorLogFile(install.folder(), u"20240101"), log);
  EXPECT_FALSE(ErrorLogFile(install.folder(), u"20240102"));
  EXPECT_FALSE(ErrorLogFile(install.folder(), u"2024010"));
  EXPECT_FALSE(ErrorLogFile(install.folder(), u"2024010a"));
  EXPECT_FALSE(ErrorLogFile(install.folder(), u"s.txt"));
  EXPECT_FALSE(ErrorLogFile(install.folder(), u""));
}

}  // namespace
