#pragma once
// A loopback stand-in for SQL Server that reads the login a client sends and records its user name and
// password, then closes the connection (the login fails). It answers the client's pre-login with "no
// encryption", so that the login (TDS 7, user and password in UTF-16, the password scrambled by
// swapping each byte's halves and XOR 0xA5) arrives as the client wrote it; or, made to answer no
// pre-login, it closes the connection on it. Either way it keeps every packet it read, whole.
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/utilitylib/support/LoopbackListener.h"

namespace tvxtest {

class TdsLoginRecorder {
 public:
  struct Login {
    std::u16string user;
    std::u16string password;
  };

  struct Packet {
    uint8_t type;      // 0x12 pre-login, 0x10 TDS 7 login, 0x02 the older protocols' login
    std::string body;  // what follows the 8-byte header
  };

  explicit TdsLoginRecorder(bool answerPreLogin = true)
      : m_answerPreLogin(answerPreLogin), m_listener([this](int connection) { Answer(connection); }) {}
  TdsLoginRecorder(const TdsLoginRecorder&) = delete;
  TdsLoginRecorder& operator=(const TdsLoginRecorder&) = delete;

  int Port() const { return m_listener.Port(); }
  // The logins read so far, in order.
  std::vector<Login> Logins() {
    std::lock_guard lock(m_mutex);
    return m_logins;
  }
  // The packets read so far, in order.
  std::vector<Packet> Packets() {
    std::lock_guard lock(m_mutex);
    return m_packets;
  }

 private:
  static constexpr uint8_t kPreLogin = 0x12, kLogin7 = 0x10, kReply = 0x04;

  void Answer(int connection) {
    timeval bound{10, 0};  // a client that stops sending does not hold the recorder
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    auto packet = Read(connection);
    if (packet && packet->first == kPreLogin && m_answerPreLogin) {
      // VERSION (6 bytes at 11), ENCRYPTION (1 byte at 17: not supported), terminator.
      const uint8_t answer[] = {kReply, 1, 0,  8 + 18, 0, 0,    1,  0, 0,    0,    11, 0, 6,
                                1,      0, 17, 0,      1, 0xFF, 15, 0, 0x07, 0xD0, 0,  0, 2};
      if (::send(connection, answer, sizeof answer, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof answer))
        packet = Read(connection);
    }
    if (packet && packet->first == kLogin7)
      Record(packet->second);
  }

  // One packet: its type and what follows its 8-byte header (kept).
  std::optional<std::pair<uint8_t, std::string>> Read(int connection) {
    std::string header;
    if (!ReadExactly(connection, 8, header))
      return std::nullopt;
    const size_t length = static_cast<uint8_t>(header[2]) << 8 | static_cast<uint8_t>(header[3]);
    std::string body;
    if (length < 8 || !ReadExactly(connection, length - 8, body))
      return std::nullopt;
    std::lock_guard lock(m_mutex);
    m_packets.push_back({static_cast<uint8_t>(header[0]), body});
    return std::make_pair(static_cast<uint8_t>(header[0]), body);
  }

  static bool ReadExactly(int connection, size_t count, std::string& out) {
    out.resize(count);
    for (size_t done = 0; done < count;) {
      const ssize_t n = ::recv(connection, out.data() + done, count - done, 0);
      if (n <= 0)
        return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The UTF-16 field whose offset and length (in characters) stand at `at` of the login record.
  static std::u16string Field(const std::string& login, size_t at, bool scrambled) {
    if (at + 4 > login.size())
      return {};
    const auto word = [&login](size_t i) {
      return static_cast<size_t>(static_cast<uint8_t>(login[i]) | static_cast<uint8_t>(login[i + 1]) << 8);
    };
    const size_t offset = word(at), count = word(at + 2);
    std::u16string text;
    for (size_t i = 0; i < count && offset + 2 * i + 1 < login.size(); ++i) {
      uint8_t bytes[2] = {static_cast<uint8_t>(login[offset + 2 * i]),
                          static_cast<uint8_t>(login[offset + 2 * i + 1])};
      for (uint8_t& b : bytes) {
        if (scrambled) {
          b ^= 0xA5;
          b = static_cast<uint8_t>(b >> 4 | b << 4);
        }
      }
      text += static_cast<char16_t>(bytes[0] | bytes[1] << 8);
    }
    return text;
  }

  void Record(const std::string& login) {
    std::lock_guard lock(m_mutex);
    m_logins.push_back({Field(login, 40, false), Field(login, 44, true)});
  }

  const bool m_answerPreLogin;
  std::mutex m_mutex;
  std::vector<Login> m_logins;
  std::vector<Packet> m_packets;
  LoopbackListener m_listener;  // last: its thread ends before what it records into goes
};

}  // namespace tvxtest
