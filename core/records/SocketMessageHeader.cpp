/*
 * Fills and reads the 28 raw header bytes that are sent and received as they stand. The
 * constructor writes a full default header, the setters overwrite single fields in place, and
 * Parse copies three text fields out into string members. Nothing is checked against the layout,
 * so callers rely on the offset constants for every field.
 */
#include "core/records/SocketMessageHeader.h"

#include <cstring>

namespace core {

SocketMessageHeader::SocketMessageHeader() {
  // Only the first 24 bytes come from the template. SetBodyLength(0) then writes the four length
  // bytes, so every byte of m_raw is set before first use.
  std::memcpy(m_raw, "D1.100        0000000FFF", 24);
  SetBodyLength(0);
}

void SocketMessageHeader::PutText(size_t offset, size_t size, std::string_view text) {
  for (size_t i = 0; i < size; ++i) {
    // Pads with blanks past the end of the text and cuts anything longer than the field. For
    // example, SetMsgCode("AB") writes "AB   ".
    m_raw[offset + i] = i < text.size() ? text[i] : ' ';
  }
}

void SocketMessageHeader::SetAdminCode(std::string_view code) {
  PutText(kAdminCodeOffset, kAdminCodeSize, code);
}

void SocketMessageHeader::SetMsgCode(std::string_view code) {
  PutText(kMsgCodeOffset, kMsgCodeSize, code);
}

void SocketMessageHeader::SetCrypt(bool signedAndEnveloped) {
  const char flag = signedAndEnveloped ? 'T' : 'F';
  m_raw[kSignedOffset] = flag;
  m_raw[kEnvelopedOffset] = flag;
  // Byte 23 is written again on each call, so it reads 'F' whatever was received into it.
  m_raw[23] = 'F';
}

void SocketMessageHeader::SetBodyLength(uint32_t length) {
  // Most significant byte first: a length of 300 is stored as 0x00 0x00 0x01 0x2C.
  m_raw[kLengthOffset + 0] = static_cast<char>((length >> 24) & 0xFF);
  m_raw[kLengthOffset + 1] = static_cast<char>((length >> 16) & 0xFF);
  m_raw[kLengthOffset + 2] = static_cast<char>((length >> 8) & 0xFF);
  m_raw[kLengthOffset + 3] = static_cast<char>(length & 0xFF);
}

uint32_t SocketMessageHeader::GetBodyLength() const {
  const auto byte = [this](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(m_raw[i]));
  };
  return (byte(kLengthOffset) << 24) | (byte(kLengthOffset + 1) << 16) | (byte(kLengthOffset + 2) << 8) |
         byte(kLengthOffset + 3);
}

std::string SocketMessageHeader::CopyText(size_t offset, size_t size) const {
  size_t n = 0;
  // A NUL inside the field ends the copy, so a raw code of "AB\0" followed by other bytes yields
  // "AB".
  while (n < size && m_raw[offset + n] != '\0') {
    ++n;
  }
  return std::string(m_raw + offset, n);
}

void SocketMessageHeader::Parse() {
  m_strVersion = CopyText(kVersionOffset, 4);
  m_strAdminCode = CopyText(kAdminCodeOffset, kAdminCodeSize);
  m_strMsgCode = CopyText(kMsgCodeOffset, kMsgCodeSize);
}

}  // namespace core
