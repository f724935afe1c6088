#pragma once
// The fixed 28-byte text header in front of every message body, as sent and received:
//
//   0-3 version "D1.1" | 4-5 status "00" (reply: byte 5) | 6-13 institution code | 14-18 message code
//   19-20 "00" | 21 signed flag | 22 enveloped flag | 23 'F' | 24-27 body length, big-endian
//
// Followed by the three texts a received header is parsed into. Nothing is validated here; the
// socket threads read the status byte and the flags straight from the raw bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class SocketMessageHeader {
 public:
  static constexpr size_t kSize = 28;
  static constexpr size_t kVersionOffset = 0;
  static constexpr size_t kStatusOffset = 5;
  static constexpr size_t kAdminCodeOffset = 6;
  static constexpr size_t kAdminCodeSize = 8;
  static constexpr size_t kMsgCodeOffset = 14;
  static constexpr size_t kMsgCodeSize = 5;
  static constexpr size_t kSignedOffset = 21;
  static constexpr size_t kEnvelopedOffset = 22;
  static constexpr size_t kLengthOffset = 24;

  // "D1.1", "00", eight blanks, "00000", "00", 'F', 'F', 'F', length 0; parsed texts empty.
  SocketMessageHeader();

  // The raw bytes: the send source and the receive target.
  char* Raw() { return m_raw; }
  const char* Raw() const { return m_raw; }
  std::string_view Bytes() const { return std::string_view(m_raw, kSize); }

  // Sender side. The institution code goes into exactly 8 bytes (blank-padded, cut at 8).
  void SetAdminCode(std::string_view code);
  // The message code goes into exactly 5 bytes (blank-padded, cut at 5).
  void SetMsgCode(std::string_view code);
  // "TT" for a signed and enveloped body, "FF" for a plain one; byte 23 stays 'F'.
  void SetCrypt(bool signedAndEnveloped);
  void SetBodyLength(uint32_t length);

  // Receiver side: copies the version, institution code and message code out of the raw bytes, each
  // copy stopping early at a NUL byte.
  void Parse();

  uint32_t GetBodyLength() const;
  char GetStatus() const { return m_raw[kStatusOffset]; }
  bool IsSigned() const { return m_raw[kSignedOffset] == 'T'; }
  bool IsEnveloped() const { return m_raw[kEnvelopedOffset] == 'T'; }

  const std::string& GetVersion() const { return m_strVersion; }
  const std::string& GetAdminCode() const { return m_strAdminCode; }
  const std::string& GetMsgCode() const { return m_strMsgCode; }

 private:
  void PutText(size_t offset, size_t size, std::string_view text);
  std::string CopyText(size_t offset, size_t size) const;

  char m_raw[kSize];
  std::string m_strVersion;
  std::string m_strAdminCode;
  std::string m_strMsgCode;
};

}  // namespace core
