/*
 * Tests the text framing that CPacket and CItemMsg build and read. A body is a 0x01 lead byte
 * followed by tables back to back. A table is a five-digit header (three-digit row count,
 * two-digit column count), then its fields in row order, each ended by 0x10, then 0x01; a table
 * with no rows builds as the 0x01 alone. The tests cover golden built bodies, well-formed and
 * malformed bodies parsed from exact-size buffers, round trips, random input, and hostile counts
 * whose memory use must follow the bytes.
 */
#include "core/records/Packet.h"

#include "platform/text/Text.h"
#include "tests/support/fixtures/AllocationMeter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace core;

namespace {

using Rows = std::vector<std::vector<std::string>>;

CStringArrayA Row(std::initializer_list<std::string> fields) {
  CStringArrayA row;
  for (const std::string& field : fields) {
    row.Add(field);
  }
  return row;
}

// Builds one row per inner vector; the table's column count follows the last row added, as a test
// below shows.
std::unique_ptr<CItemMsg> Table(const Rows& rows) {
  auto table = std::make_unique<CItemMsg>();
  for (const auto& fields : rows) {
    CStringArrayA row;
    for (const std::string& field : fields) {
      row.Add(field);
    }
    table->AddRow(row);
  }
  return table;
}

// The rows as a reader sees them: every announced row, every field up to the row's width.
Rows RowsOf(const CItemMsg& table) {
  Rows rows;
  for (int r = 0; r < table.GetRowCount(); ++r) {
    // For a parsed table GetSize is the announced column count, even when fewer fields were
    // stored, so the rows come out padded with empty strings.
    const CDataMsg& row = table.GetRow(r);
    std::vector<std::string> fields;
    for (int c = 0; c < row.GetSize(); ++c)
      fields.push_back(row.GetAt(c));
    rows.push_back(std::move(fields));
  }
  return rows;
}

// What a parsed table looks like from the reader's side.
struct TableView {
  int columns;
  Rows rows;
  // The defaulted comparison lets EXPECT_EQ compare whole parse results, column count included.
  bool operator==(const TableView&) const = default;
};

// Printing lets gtest show both sides of a failed comparison of tables.
std::ostream& operator<<(std::ostream& out, const TableView& table) {
  out << "{cols " << table.columns << ":";
  for (const auto& row : table.rows) {
    out << " [";
    for (const auto& field : row) {
      out << '"' << testing::PrintToString(field) << "\" ";
    }
    out << "]";
  }
  return out << "}";
}

// Rewind comes first because Build or an earlier walk can leave the cursor at the end. Next then
// gives the tables in order and nullptr after the last.
std::vector<TableView> TablesOf(CPacket& packet) {
  std::vector<TableView> tables;
  packet.Rewind();
  while (CItemMsg* table = packet.Next()) {
    tables.push_back({table->GetColumnCount(), RowsOf(*table)});
  }
  return tables;
}

// Parses from a heap buffer of exactly the body's size, with no terminating NUL behind it, so a read
// past the end is a real out-of-bounds read (and caught by the sanitizers).
std::vector<TableView> ParseExact(CPacket& packet, const std::string& body) {
  const std::unique_ptr<char[]> buffer(new char[body.size() + 1]);
  std::copy(body.begin(), body.end(), buffer.get());
  // The view covers exactly body.size() bytes, so the parser has no terminator to stop at and must
  // stop at the view's end.
  packet.Parse(std::string_view(buffer.get(), body.size()));
  return TablesOf(packet);
}

// Adjacent literals keep a hex escape from swallowing the letter after it, as "\x10B" would. The
// 15 bytes are the lead, the 5-byte header, four fields in 7 bytes and two 0x01.
const std::string kGoldenBody(
    "\x01"
    "00202"
    "A\x10"
    "B\x10"
    "C\x10"
    "\x10"
    "\x01"
    "\x01",
    15);

// ---- building -------------------------------------------------------------------------------------

TEST(PacketBuildTest, GoldenBodies) {
  CPacket empty;
  EXPECT_EQ(empty.Build(), "\x01");

  CPacket packet;
  packet.AddItem(Table({{"A", "B"}, {"C", ""}}));
  // The empty second table adds only its 0x01, the last byte of the golden body.
  packet.AddItem(Table({}));
  EXPECT_EQ(packet.Build(), kGoldenBody);
  EXPECT_EQ(packet.GetText(), kGoldenBody);

  // An empty field still gets its 0x10, so a blank middle field writes two separators back to
  // back.
  EXPECT_EQ(Table({{"A", "", "C"}})->Build(), std::string("00103A\x10\x10"
                                                          "C\x10\x01"));
  EXPECT_EQ(Table({})->Build(), "\x01");
}

// 12 rows and 41 columns give the header 01241. Each "x" takes 2 bytes with its 0x10, so the text
// is 5 + 984 + 1 = 990 bytes.
TEST(PacketBuildTest, CountsArePaddedToThreeAndTwoDigits) {
  Rows rows(12, std::vector<std::string>(41, "x"));
  auto table = Table(rows);
  const std::string text = table->Build();
  EXPECT_EQ(text.substr(0, 5), "01241");
  EXPECT_EQ(text.size(), 5u + 12 * 41 * 2 + 1);
}

// Build still writes all four fields behind a header that announces 2 rows of 1 column.
TEST(PacketBuildTest, MixedRowWidthsTakeTheCountOfTheLastRowAdded) {
  auto table = Table({{"A", "B", "C"}, {"D"}});
  EXPECT_EQ(table->GetColumnCount(), 1);
  EXPECT_EQ(table->GetRowCount(), 2);
  EXPECT_EQ(table->Build(), std::string("00201A\x10"
                                        "B\x10"
                                        "C\x10"
                                        "D\x10\x01"));
}

// Changing the caller's row after AddRow, even adding a field, leaves the stored row and the
// column count as they were.
TEST(PacketBuildTest, AddRowKeepsItsOwnCopy) {
  CStringArrayA row = Row({"A", "B"});
  CItemMsg table;
  table.AddRow(row);
  row.SetAt(0, "changed");
  row.Add("more");
  EXPECT_EQ(table.GetColumnCount(), 2);
  EXPECT_EQ(table.GetRow(0).Values(), (std::vector<std::string>{"A", "B"}));
}

// On reading, 0x00, 0x01 and 0x10 would end the body, the table or the field, so Build writes a
// blank for each of them. Parsing the built text gives the blanked field.
TEST(PacketBuildTest, FramingBytesInsideAFieldGoOutAsBlanks) {
  const std::string field(
      "a\x01"
      "b\x10"
      "c\0d",
      7);
  CPacket packet;
  packet.AddItem(Table({{field, "\xC7\xD1\xB1\xDB"}}));  // CP949 text passes unchanged
  EXPECT_EQ(packet.Build(), std::string("\x01"
                                        "00102"
                                        "a b c d\x10"
                                        "\xC7\xD1\xB1\xDB\x10"
                                        "\x01"));
  // The table keeps the caller's field; only the outgoing text is cleaned.
  EXPECT_EQ(packet.GetLastItem()->GetRow(0).GetAt(0), field);

  CPacket reply;
  reply.Parse(packet.GetText());
  ASSERT_EQ(reply.GetItemCount(), 1);
  EXPECT_EQ(reply.GetLastItem()->GetRow(0).Values(),
            (std::vector<std::string>{"a b c d", "\xC7\xD1\xB1\xDB"}));
}

// Long fields are checked a word at a time: a framing byte anywhere in them, in a whole word or in the
// tail, still goes out as a blank, and the neighbouring control and high bytes go out unchanged.
TEST(PacketBuildTest, FramingBytesAnywhereInALongFieldGoOutAsBlanks) {
  const std::string plain(
      "\x80\xA1\xFE\xFF"
      "0123456789abcdef",
      20);
  // These bytes sit next to the framing values, or are DEL, and must still go out unchanged.
  const std::string controls("\x02\x0F\x11\x7F", 4);
  for (const char framing : {'\x00', '\x01', '\x10'}) {
    // Positions 0, 7, 8 and 15 are the ends of the first two 8-byte spans of the 20-byte field; 16
    // and 19 are the ends of its 4-byte tail.
    for (const size_t at : {0u, 7u, 8u, 15u, 16u, 19u}) {
      std::string field = plain;
      field[at] = framing;
      std::string expected = plain;
      expected[at] = ' ';
      CItemMsg table;
      table.AddRow(Row({field, controls}));
      EXPECT_EQ(table.Build(), "00102" + expected + "\x10" + controls + "\x10\x01")
          << int(framing) << " at " << at;
    }
  }
}

// AddItem takes ownership and returns the stored table, the same pointer that GetLastItem and Next
// give back. After Build, Next gives nullptr until Rewind.
TEST(PacketBuildTest, BuildLeavesTheCursorAtTheEndAndRewindWalksInOrder) {
  CPacket packet;
  CItemMsg* first = packet.AddItem(Table({{"1"}}));
  CItemMsg* second = packet.AddItem(Table({{"2"}}));
  EXPECT_EQ(packet.GetLastItem(), second);
  packet.Build();
  EXPECT_EQ(packet.Next(), nullptr);
  packet.Rewind();
  EXPECT_EQ(packet.Next(), first);
  EXPECT_EQ(packet.Next(), second);
  EXPECT_EQ(packet.Next(), nullptr);
}

// ---- parsing --------------------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string body;
  std::vector<TableView> tables;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << c.name;
}

class PacketParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(PacketParseTest, ReadsTheTablesOfTheBody) {
  CPacket packet;
  EXPECT_EQ(ParseExact(packet, GetParam().body), GetParam().tables);
  // Parsing the same body from a NUL-terminated string gives the same tables.
  CPacket again;
  again.Parse(GetParam().body.c_str());
  // A C string ends at its first NUL, so the second parse is compared only for bodies without one.
  if (GetParam().body.find('\0') == std::string::npos) {
    EXPECT_EQ(TablesOf(again), GetParam().tables);
  }
}

// B turns a view into a string, so bodies given an explicit length keep their embedded NULs.
std::string B(std::string_view bytes) {
  return std::string(bytes);
}

// A table counts only once its closing 0x01 arrives, and a NUL ends the body. Announced fields
// that are missing read as empty, and extra ones are dropped. Counts that are short, signed, blank
// or not digits give an empty table of zero columns, and reading goes on after the next 0x01. Case
// names double as test names, so they use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PacketParseTest,
    testing::Values(ParseCase{"empty", "", {}}, ParseCase{"lead_only", "\x01", {}},
                    ParseCase{"no_lead", B("00101A\x10\x01"), {}}, ParseCase{"text_without_lead", "abc", {}},
                    ParseCase{"one_empty_table", "\x01\x01", {{0, {}}}},
                    ParseCase{"golden", kGoldenBody, {{2, {{"A", "B"}, {"C", ""}}}, {0, {}}}},
                    ParseCase{"incomplete_tail_dropped",
                              "\x01\x01"
                              "abc",
                              {{0, {}}}},
                    ParseCase{"incomplete_only_table",
                              B("\x01"
                                "00101A\x10"),
                              {}},
                    ParseCase{"missing_field_is_empty",
                              B("\x01"
                                "00102X\x10\x01"),
                              {{2, {{"X", ""}}}}},
                    ParseCase{"short_rows_fill_with_empty",
                              B("\x01"
                                "00203A\x10"
                                "B\x10"
                                "C\x10"
                                "D\x10\x01"),
                              {{3, {{"A", "B", "C"}, {"D", "", ""}}}}},
                    ParseCase{"rows_promised_but_absent",
                              B("\x01"
                                "00301\x01"),
                              {{1, {{""}, {""}, {""}}}}},
                    ParseCase{"unterminated_last_field_kept",
                              B("\x01"
                                "00102A\x10"
                                "B\x01"),
                              {{2, {{"A", "B"}}}}},
                    ParseCase{"extra_fields_ignored",
                              B("\x01"
                                "00101A\x10"
                                "B\x10\x01"
                                "\x01"),
                              {{1, {{"A"}}}, {0, {}}}},
                    ParseCase{"zero_rows_with_columns",
                              B("\x01"
                                "00005\x01"),
                              {{5, {}}}},
                    ParseCase{"cp949_fields",
                              B("\x01"
                                "00101\xC7\xD1\xB1\xDB\x10\x01"),
                              {{1, {{"\xC7\xD1\xB1\xDB"}}}}},
                    ParseCase{"nul_ends_the_body",
                              B(std::string_view("\x01"
                                                 "00101A\x10\x01"
                                                 "\0"
                                                 "00101B\x10\x01",
                                                 19)),
                              {{1, {{"A"}}}}},
                    ParseCase{"nul_inside_a_table",
                              B(std::string_view("\x01"
                                                 "00101A\0\x10\x01",
                                                 10)),
                              {}},
                    ParseCase{"counts_too_short",
                              B("\x01"
                                "001\x01"),
                              {{0, {}}}},
                    ParseCase{"negative_row_count",
                              B("\x01"
                                "-0101X\x10\x01"),
                              {{0, {}}}},
                    ParseCase{"letter_in_row_count",
                              B("\x01"
                                "0a501X\x10\x01"),
                              {{0, {}}}},
                    ParseCase{"blank_in_row_count",
                              B("\x01"
                                " 0101X\x10\x01"),
                              {{0, {}}}},
                    ParseCase{"sign_in_column_count",
                              B("\x01"
                                "001+1X\x10\x01"),
                              {{0, {}}}},
                    ParseCase{"letter_in_column_count",
                              B("\x01"
                                "0010aX\x10\x01"),
                              {{0, {}}}},
                    ParseCase{"column_count_cut_by_table_end",
                              B("\x01"
                                "0010\x01"
                                "X\x10\x01"),
                              {{0, {}}, {0, {}}}},
                    ParseCase{"field_separator_in_counts",
                              B("\x01"
                                "00\x10"
                                "01X\x10\x01"),
                              {{0, {}}}},
                    ParseCase{"three_tables",
                              B("\x01"
                                "00101A\x10\x01"
                                "\x01"
                                "00201B\x10"
                                "C\x10\x01"),
                              {{1, {{"A"}}}, {0, {}}, {1, {{"B"}, {"C"}}}}}),
    [](const testing::TestParamInfo<ParseCase>& instance) { return std::string(instance.param.name); });

// Tables follow one another with no second lead byte. Each Parse drops what earlier parses held;
// text without the lead gives no tables and a null last item.
TEST(PacketParseStateTest, ParseReplacesEarlierTablesAndTracksTheLastItem) {
  CPacket packet;
  packet.Parse(
      B("\x01"
        "00101A\x10\x01"
        "00101B\x10\x01"));
  ASSERT_EQ(packet.GetItemCount(), 2);
  ASSERT_NE(packet.GetLastItem(), nullptr);
  EXPECT_EQ(packet.GetLastItem()->GetRow(0).GetAt(0), "B");

  packet.Parse("\x01\x01");
  EXPECT_EQ(packet.GetItemCount(), 1);
  EXPECT_EQ(packet.GetLastItem()->GetRowCount(), 0);

  packet.Parse("no lead byte");
  EXPECT_EQ(packet.GetItemCount(), 0);
  EXPECT_EQ(packet.GetLastItem(), nullptr);
}

// Rows and fields outside the parsed counts, negative indexes included, read as an empty row or an
// empty string.
TEST(PacketParseStateTest, ReadingBeyondTheCountsGivesEmptyValues) {
  CPacket packet;
  packet.Parse(
      B("\x01"
        "00102A\x10"
        "B\x10\x01"));
  const CItemMsg& table = *packet.GetLastItem();
  EXPECT_EQ(table.GetRow(1).GetSize(), 0);
  EXPECT_EQ(table.GetRow(-1).GetSize(), 0);
  EXPECT_EQ(table.GetRow(0).GetAt(2), "");
  EXPECT_EQ(table.GetRow(0).GetAt(-1), "");
}

// When the text cannot hold the five count digits, Parse returns npos and clears the rows but
// keeps the column count of the earlier row. A lone 0x01 is an empty table: Parse returns 1, the
// position after it, and the column count becomes zero.
TEST(ItemMsgParseTest, TooShortTextKeepsTheColumnCount) {
  CItemMsg table;
  table.AddRow(Row({"A", "B", "C"}));
  EXPECT_EQ(table.Parse("0010"), CItemMsg::npos);
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_EQ(table.GetColumnCount(), 3);
  EXPECT_EQ(table.Parse(std::string_view()), CItemMsg::npos);
  EXPECT_EQ(table.GetColumnCount(), 3);

  EXPECT_EQ(table.Parse("\x01"), 1u);
  EXPECT_EQ(table.GetColumnCount(), 0);
}

// ReadField returns the index just past the 0x10 that ends the field, so the next call can start
// there. With no 0x10 left it returns npos and the field holds the rest, which is empty at the
// very end. CutItem does the same for 0x01 but keeps the 0x01 in the run.
TEST(ItemMsgParseTest, ReadFieldAndCutItemReportWhereTheyStopped) {
  std::string field;
  const std::string text(
      "AB\x10\x10"
      "C",
      5);
  EXPECT_EQ(CItemMsg::ReadField(text, 0, field), 3u);
  EXPECT_EQ(field, "AB");
  EXPECT_EQ(CItemMsg::ReadField(text, 3, field), 4u);
  EXPECT_EQ(field, "");
  EXPECT_EQ(CItemMsg::ReadField(text, 4, field), CItemMsg::npos);
  EXPECT_EQ(field, "C");
  EXPECT_EQ(CItemMsg::ReadField(text, 5, field), CItemMsg::npos);
  EXPECT_EQ(field, "");

  std::string run;
  const std::string body(
      "ab\x01"
      "cd",
      5);
  EXPECT_EQ(CPacket::CutItem(body, 0, run), 3u);
  EXPECT_EQ(run, "ab\x01");
  EXPECT_EQ(CPacket::CutItem(body, 3, run), CPacket::npos);
  EXPECT_EQ(run, "cd");
  EXPECT_EQ(CPacket::CutItem(body, 5, run), CPacket::npos);
  EXPECT_EQ(run, "");
}

// ---- round trips and malformed input ----------------------------------------------------------------

TEST(PacketRoundTripTest, BuiltBodiesParseBackToTheSameTables) {
  CPacket request;
  request.AddItem(Table({{"12345678", "\xC8\xAB\xB1\xE6\xB5\xBF", ""}, {"", "", "x"}}));
  request.AddItem(Table({}));
  request.AddItem(Table({{"single"}}));
  const std::string body = request.Build();

  CPacket reply;
  EXPECT_EQ(ParseExact(reply, body), TablesOf(request));
  EXPECT_EQ(reply.Build(), body);
}

// Rows of fields of every length from empty to past two of the 64-byte blocks the reader looks at,
// of any byte but the framing ones, parse back exactly; tables of up to some ten kilobytes, so that
// the reader also moves on past the blocks it looked at ahead.
TEST(PacketRoundTripTest, FieldsOfAnyLengthParseBack) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Rows rows(1 + random() % (round % 2 == 0 ? 4 : 40));
    const size_t columns = 1 + random() % 8;
    for (auto& row : rows) {
      for (size_t c = 0; c < columns; ++c) {
        std::string field(random() % 150, ' ');
        for (char& ch : field) {
          do {
            ch = static_cast<char>(random() % 256);
          } while (ch == '\x00' || ch == '\x01' || ch == '\x10');
        }
        row.push_back(field);
      }
    }
    CPacket request;
    request.AddItem(Table(rows));
    CPacket reply;
    const std::vector<TableView> tables = ParseExact(reply, request.Build());
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].columns, static_cast<int>(columns));
    EXPECT_EQ(tables[0].rows, rows);
  }
}

// Random bodies drawn from the framing bytes, digits and letters: whatever arrives, parsing stays
// inside the buffer and gives tables that are consistent with their own counts.
TEST(PacketRoundTripTest, ArbitraryBytesGiveConsistentTables) {
  const char alphabet[] = {'\x01', '\x01', '\x10', '\x10', '\0', '0', '0',
                           '1',    '2',    '9',    'A',    '-',  ' ', '\xC7'};
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    if (round % 2 == 0) {
      body += '\x01';
    }
    if (round % 3 == 0) {
      body += plat::FormatC("%03u%02u", static_cast<unsigned>(random() % 12),
                            static_cast<unsigned>(random() % 5));
    }
    const size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i) {
      body += alphabet[random() % sizeof(alphabet)];
    }
    CPacket packet;
    const std::vector<TableView> tables = ParseExact(packet, body);
    // Nothing after the first NUL is read, and each table needs its own 0x01, so there are never
    // more tables than 0x01 bytes before that NUL.
    const std::string untilNul = body.substr(0, body.find('\0'));
    EXPECT_LE(tables.size(), static_cast<size_t>(std::count(untilNul.begin(), untilNul.end(), '\x01')));
    // Counts stay within the 999 and 99 that three and two digits hold, every row has exactly its
    // table's column count, and no field keeps a framing byte.
    for (const TableView& table : tables) {
      EXPECT_LE(table.rows.size(), 999u);
      EXPECT_LE(table.columns, 99);
      for (const auto& row : table.rows) {
        ASSERT_EQ(static_cast<int>(row.size()), table.columns) << testing::PrintToString(body);
        for (const std::string& field : row) {
          EXPECT_EQ(field.find_first_of(std::string("\x01\x10\0", 3)), std::string::npos);
        }
      }
    }
  }
}

// ---- hostile bodies --------------------------------------------------------------------------------

// A table's counts promise up to 999 x 99 fields in six bytes. The reader still sees every announced
// row and field (empty), but only what the bytes hold is allocated: a thousand such tables in one
// body stay within a few MB instead of hundreds.
TEST(PacketHostileTest, MemoryFollowsTheBytesNotTheCounts) {
  if (!tvxtest::AllocationMeter::kCounting)
    GTEST_SKIP() << "allocations are not counted under this sanitizer";
  // The body is a lead byte and 1000 headers of 999 rows by 99 columns: 6001 bytes announcing 1000
  // × 98,901 fields. The peak held while parsing must stay under 4 << 20 bytes.
  std::string body = "\x01";
  for (int i = 0; i < 1000; ++i)
    body += "99999\x01";
  const long long before = tvxtest::AllocationMeter::Held();
  tvxtest::AllocationMeter::ResetPeak();
  {
    CPacket packet;
    packet.Parse(body);
    ASSERT_EQ(packet.GetItemCount(), 1000);
    const CItemMsg* first = packet.Items().GetHead();
    EXPECT_EQ(first->GetRowCount(), 999);
    EXPECT_EQ(first->GetColumnCount(), 99);
    // Row 998 is the last announced row, so it still reports 99 empty fields, while row 999 lies
    // past the count.
    EXPECT_EQ(first->GetRow(998).GetSize(), 99);
    EXPECT_EQ(first->GetRow(998).GetAt(98), "");
    EXPECT_EQ(first->GetRow(999).GetSize(), 0) << "past the announced rows";
    // These tables count as whole because each ends with its 0x01, even though none of their
    // fields were written.
    EXPECT_TRUE(packet.ParsedWhole());
  }
  EXPECT_LT(tvxtest::AllocationMeter::PeakSince(before), 4LL << 20);
}

TEST(PacketHostileTest, ARowKeepsOnlyTheFieldsItsBytesHold) {
  CPacket packet;
  const std::string fieldEnds(5, '\x10');
  // Header 00305 announces 3 rows of 5, and the fifteen 0x10 bytes split row by row. Row 0 is "a"
  // and four empties, row 1 is five empties, and row 2 is two empties, "z" and two more. Row 0
  // stores only 1 value and row 2 only 3, yet the reader sees five fields in each row.
  packet.Parse("\x01" + std::string("00305") + "a" + fieldEnds + fieldEnds + "\x10\x10" + "z" +
               fieldEnds.substr(0, 3) + "\x01");
  const CItemMsg* table = packet.Items().GetHead();
  ASSERT_EQ(table->GetRowCount(), 3);
  EXPECT_EQ(table->Rows().GetSize(), 3) << "the empty middle row holds a place";
  EXPECT_EQ(table->Rows().GetAt(0).Values().size(), 1u);
  EXPECT_EQ(table->Rows().GetAt(2).Values().size(), 3u);
  EXPECT_EQ(RowsOf(*table), (Rows{{"a", "", "", "", ""}, {"", "", "", "", ""}, {"", "", "z", "", ""}}));
}

// Whether a body reads as whole tables, every byte of it.
TEST(PacketHostileTest, ParsedWholeOnlyForBodiesOfCompleteTables) {
  const struct {
    const char* name;
    std::string body;
    bool whole;
  } cases[] = {
      {"golden", kGoldenBody, true},
      {"lead only", "\x01", true},
      {"empty", "", false},
      {"text", "hello", false},
      {"incomplete tail",
       std::string("\x01\x01"
                   "abc"),
       false},
      {"cut by a NUL", "\x01" + std::string("00101") + std::string("a\0b", 3) + "\x10\x01", false},
      {"malformed counts", "\x01" + std::string("0x101") + "a\x10\x01", false},
      {"short row", "\x01" + std::string("00102") + "a\x10\x01", true},
  };
  // A short row still reads as whole, because only the framing is checked. An empty body, text
  // without the lead, an unclosed tail, a NUL inside a table, or a header that is not digits gives
  // false.
  for (const auto& c : cases) {
    CPacket packet;
    packet.Parse(c.body);
    EXPECT_EQ(packet.ParsedWhole(), c.whole) << c.name;
  }
}

// Whether a table's bytes hold exactly the fields its counts announce (empty fields written count).
TEST(PacketHostileTest, FieldsMatchCountsOnlyWhenTheBytesHoldThem) {
  const struct {
    const char* name;
    std::string table;  // after the body's lead byte, up to the table's 0x01
    bool match;
  } cases[] = {
      {"whole", std::string("00102") + "a\x10" + "b\x10", true},
      {"empty fields written", std::string("00103") + "a\x10\x10\x10", true},
      {"two rows, the second empty", std::string("00201") + "a\x10\x10", true},
      {"no rows", "", true},
      {"rows without fields", "00200", true},
      {"a field short", std::string("00102") + "a\x10", false},
      {"999 x 99 with one field", std::string("99999") + "x\x10", false},
      {"a last field without its end", std::string("00102") + "a\x10" + "b", false},
      {"a field more", std::string("00101") + "a\x10" + "b\x10", false},
      {"bytes after rows without fields", std::string("00200") + "x\x10", false},
  };
  // The number of 0x10-ended fields is compared with rows × columns. "00201" followed by two 0x10
  // matches 2 × 1; one field under 999 × 99 does not, nor does an extra field or bytes after a
  // header announcing no fields.
  for (const auto& c : cases) {
    CPacket packet;
    packet.Parse("\x01" + c.table + "\x01");
    ASSERT_NE(packet.GetLastItem(), nullptr) << c.name;
    EXPECT_EQ(packet.GetLastItem()->FieldsMatchCounts(), c.match) << c.name;
  }
}

// A table the counts cannot express is refused instead of written as bytes that read as other tables.
TEST(PacketHostileTest, TablesBeyondTheCountsAreNotWritten) {
  const auto tableOf = [](int rows, int columns) {
    auto table = std::make_unique<CItemMsg>();
    CStringArrayA row;
    for (int c = 0; c < columns; ++c)
      row.Add("x");
    for (int r = 0; r < rows; ++r)
      table->AddRow(row);
    return table;
  };
  const struct {
    int rows, columns;
    bool fits;
  } cases[] = {{999, 1, true}, {1000, 1, false}, {1, 99, true}, {1, 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    auto table = tableOf(c.rows, c.columns);
    EXPECT_EQ(table->FitsCounts(), c.fits);
    std::string out;
    EXPECT_EQ(table->AppendTo(out), c.fits);
    EXPECT_EQ(out.empty(), !c.fits);
    CPacket packet;
    packet.AddItem(std::move(table));
    EXPECT_EQ(packet.FitsCounts(), c.fits);
  }
}

}  // namespace
