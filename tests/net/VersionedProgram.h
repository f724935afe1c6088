#pragma once
// Program files of chosen versions for the update tests: the test helper program (version note
// 1.2.3.4) with the four numbers of its note replaced.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace nettest {

inline std::string Program(const std::array<uint32_t, 4>& version) {
  std::ifstream in(TVX_TEST_HELPER, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto words = [](const std::array<uint32_t, 4>& v) {
    std::string out(std::string("Tarvenix\0\0\0\0", 12));
    for (uint32_t w : v)
      out.append(reinterpret_cast<const char*>(&w), sizeof w);
    return out;
  };
  const std::string from = words({1, 2, 3, 4});
  const size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos)
    bytes.replace(at, from.size(), words(version));
  return bytes;
}

}  // namespace nettest
