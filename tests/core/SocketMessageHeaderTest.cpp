/*
 * Checks the 28-byte header sent ahead of a socket message body: a four-character version, two
 * characters holding the status, an eight-character institution code at offset 6, a five-character
 * message code at 14, two more characters, three T/F flags at 21 and a four-byte big-endian body
 * length at 24. Setters write straight into the bytes. The text getters return copies that only
 * setters or Parse fill, so a new header reads back empty even though its bytes hold a version.
 */
#include "core/records/SocketMessageHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace core;

namespace {

std::string Bytes(const SocketMessageHeader& header) {
  return std::string(header.Bytes());
}

TEST(SocketMessageHeaderTest, NewHeaderCarriesFixedFieldsBlankInstitutionAndNoMessageCode) {
  SocketMessageHeader header;
  EXPECT_EQ(Bytes(header), std::string("D1.100        0000000FFF\0\0\0\0", 28));
  EXPECT_EQ(header.GetBodyLength(), 0u);
  EXPECT_TRUE(header.GetVersion().empty());
  EXPECT_TRUE(header.GetAdminCode().empty());
  EXPECT_TRUE(header.GetMsgCode().empty());
}

TEST(SocketMessageHeaderTest, SenderFieldsLandAtTheirOffsets) {
  SocketMessageHeader header;
  header.SetAdminCode("12345678");
  header.SetMsgCode("N0100");
  header.SetCrypt(true);
  header.SetBodyLength(300);
  // 300 is 0x0000012C, so the last four bytes are 00 00 01 2C; SetCrypt(true) sets the first two
  // flags, which IsSigned and IsEnveloped read.
  EXPECT_EQ(Bytes(header), std::string("D1.10012345678N010000TTF\x00\x00\x01\x2C", 28));
  EXPECT_TRUE(header.IsSigned());
  EXPECT_TRUE(header.IsEnveloped());

  header.SetCrypt(false);
  EXPECT_EQ(Bytes(header).substr(21, 3), "FFF");
}

TEST(SocketMessageHeaderTest, CodesAreCutOrPaddedToTheirWidth) {
  SocketMessageHeader header;
  header.SetAdminCode("123");
  header.SetMsgCode("N01000");
  // "123" is padded with five spaces to eight characters and "N01000" is cut to five.
  EXPECT_EQ(Bytes(header).substr(6, 13), "123     N0100");
  EXPECT_EQ(Bytes(header).substr(19, 2), "00");  // the neighbour of the message code is untouched
  header.SetAdminCode("1234567890");
  // Ten digits are cut to the first eight, leaving the two bytes before offset 6 and the message
  // code after the field unchanged.
  EXPECT_EQ(Bytes(header).substr(4, 12), "0012345678N0");
}

TEST(SocketMessageHeaderTest, BodyLengthIsBigEndianOverTheFullRange) {
  SocketMessageHeader header;
  for (uint32_t length : {0u, 1u, 300u, 0x00FF00FFu, 0x80000000u, 0xFFFFFFFFu}) {
    header.SetBodyLength(length);
    EXPECT_EQ(header.GetBodyLength(), length);
    const auto* raw = reinterpret_cast<const unsigned char*>(header.Raw());
    // Byte 24 holds the highest byte and 27 the lowest; 0x80000000 and 0xFFFFFFFF cover the top
    // bit and all bits set.
    EXPECT_EQ(raw[24], (length >> 24) & 0xFF);
    EXPECT_EQ(raw[27], length & 0xFF);
  }
}

TEST(SocketMessageHeaderTest, ParseCopiesTheTextFieldsOfAReceivedHeader) {
  SocketMessageHeader header;
  std::memcpy(header.Raw(), "D1.10212345678N070000FFF\x00\x00\x10\x00", 28);
  header.Parse();
  EXPECT_EQ(header.GetVersion(), "D1.1");
  EXPECT_EQ(header.GetAdminCode(), "12345678");
  EXPECT_EQ(header.GetMsgCode(), "N0700");
  // The status comes from the character after "D1.10".
  EXPECT_EQ(header.GetStatus(), '2');
  EXPECT_FALSE(header.IsSigned());
  // The last four bytes 00 00 10 00 give 0x1000, which is 4096.
  EXPECT_EQ(header.GetBodyLength(), 0x1000u);
}

TEST(SocketMessageHeaderTest, ParseStopsEachFieldAtANulByte) {
  SocketMessageHeader header;
  // The literal is split after each "\0" so that the digit after it is not read into an octal
  // escape.
  std::memcpy(header.Raw(),
              "D1\0"
              "1"
              "00"
              "1234\0"
              "678"
              "N0\0"
              "00"
              "00"
              "TTF"
              "\0\0\0\0",
              28);
  // Each field is read up to its first NUL within its own width, so "1234\0678" gives "1234" and
  // the bytes after the NUL are ignored.
  header.Parse();
  EXPECT_EQ(header.GetVersion(), "D1");
  EXPECT_EQ(header.GetAdminCode(), "1234");
  EXPECT_EQ(header.GetMsgCode(), "N0");
  EXPECT_TRUE(header.IsSigned());
  EXPECT_TRUE(header.IsEnveloped());
}

}  // namespace
