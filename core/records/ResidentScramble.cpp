#include "core/records/ResidentScramble.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"

namespace core {

namespace {

bool RandomKey(std::array<uint8_t, CResidentScramble::kKeyLength>& key) {
  for (auto& byte : key) {
    // Draw until the byte is usable; about a third of all bytes are.
    do {
      uint8_t candidate = 0;
      ssize_t n;
      do {
        n = ::getrandom(&candidate, 1, 0);
      } while (n < 0 && errno == EINTR);
      if (n != 1)
        return false;
      byte = candidate;
    } while (!CResidentScramble::IsValidKeyByte(byte));
  }
  return true;
}

}  // namespace

std::string CResidentScramble::KeyPath() {
  return plat::InProgramFolder(kKeyFileName);
}

bool CResidentScramble::IsValidKeyByte(uint8_t byte) {
  if (byte == 0)
    return false;
  for (uint8_t digit = '0'; digit <= '9'; ++digit) {
    const uint8_t out = digit ^ byte;
    if (out < 0x21 || out > 0x7E || out == '\'' || out == '"')
      return false;
  }
  return true;
}

CResidentScramble::KeyState CResidentScramble::Read(const std::string& path,
                                                    std::array<uint8_t, kKeyLength>& key) {
  bool missing = false;
  const std::optional<std::string> bytes = plat::ReadWholeFile(path, &missing);
  if (!bytes)
    return missing ? KeyState::Missing : KeyState::Unreadable;
  if (bytes->size() != kKeyLength)
    return KeyState::Invalid;
  for (size_t i = 0; i < kKeyLength; ++i) {
    key[i] = static_cast<uint8_t>((*bytes)[i]);
    if (!IsValidKeyByte(key[i]))
      return KeyState::Invalid;
  }
  return KeyState::Present;
}

CResidentScramble::KeyState CResidentScramble::Probe(const std::string& path) {
  std::array<uint8_t, kKeyLength> key{};
  return Read(path, key);
}

std::string CResidentScramble::Describe(KeyState state) {
  const std::string file = std::string("the resident number key file ") + kKeyFileName;
  switch (state) {
    case KeyState::Present:
      return file + " is present";
    case KeyState::Missing:
      return file + " is missing";
    case KeyState::Unreadable:
      return file + " cannot be read";
    case KeyState::Invalid:
      return file + " does not hold a valid key";
  }
  return file;
}

std::optional<CResidentScramble> CResidentScramble::Load(const std::string& path) {
  std::array<uint8_t, kKeyLength> key{};
  if (Read(path, key) != KeyState::Present)
    return std::nullopt;
  return CResidentScramble(key);
}

std::optional<CResidentScramble> CResidentScramble::LoadOrCreate(const std::string& path) {
  if (auto existing = Load(path))
    return existing;
  std::array<uint8_t, kKeyLength> key{};
  if (!RandomKey(key))
    return std::nullopt;
  // Written aside and linked into place, so a reader never sees half a key and two first users
  // cannot end up with different keys: the loser of the link race reads the winner's key.
  // The temporary name is unique per call (mode 0600), so two threads never write into one file.
  std::string temp = path + ".new-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) {
    // Fails for the loser of the race, whose Load below then reads the winner's key.
    [[maybe_unused]] const int linked = ::link(temp.c_str(), path.c_str());
  }
  ::unlink(temp.c_str());
  return Load(path);
}

std::string CResidentScramble::Apply(std::string_view value) const {
  std::string out(value);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ m_key[i % kKeyLength]);
  }
  return out;
}

namespace {
// Without a key the value is dropped rather than kept or stored in clear.
bool ApplyKey(const std::optional<CResidentScramble>& key, std::string& value) {
  if (!key) {
    value.clear();
    return false;
  }
  value = key->Apply(value);
  return true;
}
}  // namespace

bool ScrambleStoredJuminNo(std::string& value) {
  return ApplyKey(CResidentScramble::LoadOrCreate(), value);
}

bool UnscrambleStoredJuminNo(std::string& value) {
  return ApplyKey(CResidentScramble::Load(), value);
}

}  // namespace core
