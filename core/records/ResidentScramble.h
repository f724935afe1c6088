#pragma once
// Resident registration numbers at rest (the unsent store and the reason store) are kept scrambled:
// each byte is XORed with the byte at the same position of a 13-byte key of this installation. The
// key is random, made at first use and kept in the owner-only file "Resident.key" of the program
// folder. Its bytes are chosen so that a scrambled digit is never zero, never a quote and always
// printable, so a stored number is plain text of the same length. Scrambling and unscrambling are
// the same transformation; it covers the value's own length.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class CResidentScramble {
 public:
  static constexpr size_t kKeyLength = 13;
  static constexpr const char* kKeyFileName = "Resident.key";

  // What the key file holds, for telling why stored numbers cannot be read.
  enum class KeyState {
    Present,
    Missing,
    Unreadable,
    Invalid
  };

  explicit CResidentScramble(const std::array<uint8_t, kKeyLength>& key) : m_key(key) {}

  // The key file of the program folder.
  static std::string KeyPath();
  static KeyState Probe(const std::string& path = KeyPath());
  // "the resident number key file Resident.key is missing" and the like, for log lines.
  static std::string Describe(KeyState state);
  // Reads the key; nothing when the file is missing or not a valid key.
  static std::optional<CResidentScramble> Load(const std::string& path = KeyPath());
  // Reads the key, first making a new random one (file mode 0600) when the file is missing; nothing
  // when it can be neither read nor made.
  static std::optional<CResidentScramble> LoadOrCreate(const std::string& path = KeyPath());
  // Whether a byte can be part of a key (a scrambled digit is printable and not a quote or zero).
  static bool IsValidKeyByte(uint8_t byte);

  // byte i XOR key[i mod 13], for every byte of the value.
  std::string Apply(std::string_view value) const;

 private:
  static KeyState Read(const std::string& path, std::array<uint8_t, kKeyLength>& key);

  std::array<uint8_t, kKeyLength> m_key;
};

// Scrambles a resident number in place for storing, making the installation's key when there is
// none yet. False, with the value emptied, when no key can be had. Whether a number may be stored
// at all is the stores' question (core/store/StoredResidentNumbers.h).
bool ScrambleStoredJuminNo(std::string& value);

// Turns a stored resident number back into the clear number. Never makes a key: false, with the
// value emptied, when there is none.
bool UnscrambleStoredJuminNo(std::string& value);

}  // namespace core
