#pragma once
// Program files of chosen versions for the update tests: a program's bytes with the four numbers of its
// version note replaced; the test helper program (version note 1.2.3.4) of a chosen version.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace nettest {

// `bytes` of a program whose version note carries `from`, carrying `to` instead.
inline std::string WithVersion(std::string bytes, const std::array<uint32_t, 4>& from,
                               const std::array<uint32_t, 4>& to) {
  auto words = [](const std::array<uint32_t, 4>& v) {
    std::string out(std::string("Tarvenix\0\0\0\0", 12));
    for (uint32_t w : v)
      out.append(reinterpret_cast<const char*>(&w), sizeof w);
    return out;
  };
  const std::string old = words(from);
  const size_t at = bytes.find(old);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos)
    bytes.replace(at, old.size(), words(to));
  return bytes;
}

inline std::string Program(const std::array<uint32_t, 4>& version) {
  std::ifstream in(TVX_TEST_HELPER, std::ios::binary);
  return WithVersion(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                     {1, 2, 3, 4}, version);
}

}  // namespace nettest
