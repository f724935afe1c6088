/*
 * Tests the resident number scramble: a key file of kKeyLength bytes in the home folder with
 * owner-only permissions, created once by LoadOrCreate and only read by Load. Apply XORs each
 * character with the key byte at its position, so applying it twice gives the input back, and a
 * key byte is valid only when every digit turns into a different printable character that is not a
 * quote. ScrambleStoredJuminNo and UnscrambleStoredJuminNo apply the file key to a stored value.
 */
#include "core/records/ResidentScramble.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/fixtures/TempHome.h"

namespace {

using core::CResidentScramble;

class ResidentScrambleTest : public ::testing::Test {
 protected:
  tvxtest::TempHome m_home;
};

TEST_F(ResidentScrambleTest, KeyIsMadeOnceOwnerOnlyAndKept) {
  const std::string path = CResidentScramble::KeyPath();
  EXPECT_EQ(path, m_home.file("Resident.key"));
  EXPECT_FALSE(CResidentScramble::Load());
  const auto made = CResidentScramble::LoadOrCreate();
  ASSERT_TRUE(made);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string bytes = m_home.read("Resident.key");
  ASSERT_EQ(bytes.size(), CResidentScramble::kKeyLength);
  for (char b : bytes)
    EXPECT_TRUE(CResidentScramble::IsValidKeyByte(static_cast<uint8_t>(b)));

  // A second LoadOrCreate reads the existing key instead of making a new one: same output and
  // unchanged file bytes.
  const auto again = CResidentScramble::LoadOrCreate();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Apply("8001011234567"), made->Apply("8001011234567"));
  EXPECT_EQ(m_home.read("Resident.key"), bytes);
}

TEST_F(ResidentScrambleTest, ScrambledDigitsArePrintableAndDistinct) {
  // Checks all 256 byte values against all ten digits.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (!CResidentScramble::IsValidKeyByte(byte))
      continue;
    for (char digit = '0'; digit <= '9'; ++digit) {
      const auto out = static_cast<uint8_t>(digit ^ byte);
      EXPECT_NE(out, static_cast<uint8_t>(digit));
      EXPECT_TRUE(out > 0x20 && out < 0x7F && out != '\'' && out != '"') << b;
    }
  }
  EXPECT_FALSE(CResidentScramble::IsValidKeyByte(0));
  EXPECT_FALSE(CResidentScramble::IsValidKeyByte(0x17));  // '0' ^ 0x17 == '\''
}

TEST_F(ResidentScrambleTest, ApplyIsItsOwnInverseOverTheRealLength) {
  const CResidentScramble key({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D});
  const std::string number = "8001011234567";
  const std::string scrambled = key.Apply(number);
  EXPECT_EQ(scrambled.size(), number.size());
  EXPECT_NE(scrambled, number);
  EXPECT_EQ(key.Apply(scrambled), number);
  // '8' is 0x38 and 0x38 ^ 0x01 = 0x39; '0' is 0x30 and 0x30 ^ 0x02 = 0x32.
  EXPECT_EQ(key.Apply("80"), std::string("\x39\x32", 2));
  EXPECT_EQ(key.Apply(""), "");
}

TEST_F(ResidentScrambleTest, BrokenKeyFilesAreNotKeys) {
  // Too short, fourteen bytes that are each valid key bytes, and zero bytes, which are not valid
  // key bytes: none of them loads.
  for (const std::string& content : {std::string("short"), std::string(14, 'A'), std::string(13, '\0')}) {
    m_home.write("Resident.key", content);
    EXPECT_FALSE(CResidentScramble::Load()) << content.size();
  }
}

TEST_F(ResidentScrambleTest, StoredFormNeedsTheKeyToComeBack) {
  std::string value = "8001011234567";
  std::string lost = "8001011234567";
  EXPECT_FALSE(core::UnscrambleStoredJuminNo(lost));  // no key yet, none is made
  // A failed unscramble clears the value rather than leaving it as it was.
  EXPECT_EQ(lost, "");
  EXPECT_FALSE(CResidentScramble::Load());
  // Unlike the unscramble above, scrambling makes the key when there is none, which lets the
  // unscramble below succeed.
  ASSERT_TRUE(core::ScrambleStoredJuminNo(value));
  EXPECT_NE(value, "8001011234567");
  ASSERT_TRUE(core::UnscrambleStoredJuminNo(value));
  EXPECT_EQ(value, "8001011234567");
}

}  // namespace
