#pragma once
// A password or other secret text that is wiped when it goes away. Its buffer is reserved once at a
// fixed size so that appending never moves the secret and leaves a copy behind in freed memory; text
// beyond the capacity is refused. It is never logged: it has no conversion to std::string.
#include <cstddef>
#include <string>
#include <string_view>

namespace net {

class SecretString {
 public:
  // The longest secret kept: the certificate password's work buffers hold 259 characters.
  static constexpr size_t kCapacity = 259;

  SecretString();
  // Takes a copy of `text`; an over-long text leaves the secret empty and Valid() false.
  explicit SecretString(std::string_view text);
  SecretString(const SecretString& other);
  SecretString& operator=(const SecretString& other);
  ~SecretString();

  // Replaces the secret; false (secret emptied) when `text` is longer than kCapacity.
  bool Assign(std::string_view text);
  void Wipe();

  bool Valid() const { return m_bValid; }
  bool empty() const { return m_text.empty(); }
  size_t size() const { return m_text.size(); }
  const char* data() const { return m_text.data(); }
  std::string_view view() const { return m_text; }

 private:
  std::string m_text;
  bool m_bValid = true;
};

// Overwrites the bytes of a string so the compiler cannot drop the stores, then empties it.
void WipeString(std::string& text);

}  // namespace net
