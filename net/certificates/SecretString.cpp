/*
 * Keeps secret text in a string whose buffer is reserved at kCapacity on construction. Assign and
 * copying always wipe the old bytes first, and text over the capacity is refused. Validity is
 * carried along on copy.
 */
#include "net/certificates/SecretString.h"

#include <openssl/crypto.h>

namespace net {

void WipeString(std::string& text) {
  if (!text.empty())
    OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

SecretString::SecretString() {
  m_text.reserve(kCapacity);
}

SecretString::SecretString(std::string_view text) : SecretString() {
  Assign(text);
}

SecretString::SecretString(const SecretString& other) : SecretString() {
  Assign(other.view());
  // Assign has just set the flag to true, so the source's flag has to be copied after it.
  m_bValid = other.m_bValid;
}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    Assign(other.view());
    m_bValid = other.m_bValid;
  }
  return *this;
}

SecretString::~SecretString() {
  Wipe();
}

bool SecretString::Assign(std::string_view text) {
  // The old secret is wiped first, so a refused text also leaves the secret empty.
  Wipe();
  if (text.size() > kCapacity) {
    m_bValid = false;
    return false;
  }
  m_text.append(text);
  m_bValid = true;
  return true;
}

void SecretString::Wipe() {
  WipeString(m_text);
}

}  // namespace net
