#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class RegistryTest : public ::testing::Test {
 protected:
  tvxtest::TempHome home_;
  Registry reg_;
};

TEST_F(RegistryTest, KeysAndValueNamesAreCaseInsensitive) {
  ASSERT_TRUE(reg_.SetString("SOFTWARE\\Quva\\TARVENIX", "path", "/opt/a"));
  EXPECT_EQ(reg_.GetString("software\\quva\\tarvenix", "PATH"), "/opt/a");
  ASSERT_TRUE(reg_.SetString("Software\\QUVA\\Tarvenix", "Path", "/opt/b"));  // replaces, no second value
  EXPECT_EQ(reg_.GetString("SOFTWARE\\Quva\\TARVENIX", "path"), "/opt/b");
  EXPECT_TRUE(reg_.KeyExists("software\\QUVA"));
  EXPECT_FALSE(reg_.KeyExists("SOFTWARE\\Other"));
  EXPECT_FALSE(reg_.GetString("SOFTWARE\\Quva\\TARVENIX", "Seq"));
}

TEST_F(RegistryTest, StringsRoundTripExactlyAndTypesStayApart) {
  const std::string texts[] = {
      "", "  blanks  ", "tab\there", "two\nlines\r\n", "back\\slash\\", "홍길동 \"q\""};
  for (const std::string& t : texts) {
    ASSERT_TRUE(reg_.SetString("K", "v", t));
    EXPECT_EQ(reg_.GetString("K", "v"), t);
  }
  ASSERT_TRUE(reg_.SetDword("K", "Seq", 4294967295u));
  EXPECT_EQ(reg_.GetDword("k", "seq"), 4294967295u);
  EXPECT_FALSE(reg_.GetString("K", "Seq"));  // a number is not a string
  EXPECT_FALSE(reg_.GetDword("K", "v"));
  ASSERT_TRUE(reg_.SetString("K", "Seq", "7"));  // a value can change its type
  EXPECT_FALSE(reg_.GetDword("K", "Seq"));
  EXPECT_EQ(reg_.GetString("K", "v"), texts[5]);  // neighbours untouched
}

TEST_F(RegistryTest, DeleteValueLeavesTheOthers) {
  ASSERT_TRUE(reg_.SetString("K", "a", "1"));
  ASSERT_TRUE(reg_.SetDword("K", "b", 2));
  EXPECT_TRUE(reg_.DeleteValue("K", "A"));
  EXPECT_FALSE(reg_.GetString("K", "a"));
  EXPECT_EQ(reg_.GetDword("K", "b"), 2u);
  EXPECT_TRUE(reg_.DeleteValue("K", "a"));        // already gone
  EXPECT_TRUE(reg_.DeleteValue("Missing", "a"));  // key missing
  EXPECT_TRUE(reg_.KeyExists("K"));               // the key stays
}

TEST_F(RegistryTest, DeleteEmptyKeyRemovesOnlyKeysWithNothingInThem) {
  ASSERT_TRUE(reg_.SetString("A\\B", "v", "1"));
  EXPECT_FALSE(reg_.DeleteEmptyKey("A\\B")) << "it holds a value";
  EXPECT_FALSE(reg_.DeleteEmptyKey("A")) << "it holds a subkey";
  ASSERT_TRUE(reg_.DeleteValue("A\\B", "v"));
  EXPECT_TRUE(reg_.DeleteEmptyKey("a\\b"));
  EXPECT_FALSE(reg_.KeyExists("A\\B"));
  EXPECT_TRUE(reg_.KeyExists("A"));
  EXPECT_TRUE(reg_.DeleteEmptyKey("A"));
  EXPECT_TRUE(reg_.DeleteEmptyKey("A")) << "a missing key is no error";
}

TEST_F(RegistryTest, DeleteKeyRemovesAKeyWithItsValuesButNotOneWithSubkeys) {
  ASSERT_TRUE(reg_.SetString("Q\\T", "path", "/opt/t"));
  ASSERT_TRUE(reg_.SetDword("Q\\T", "Seq", 3));
  EXPECT_FALSE(reg_.DeleteKey("Q")) << "it holds a subkey";
  EXPECT_TRUE(reg_.DeleteKey("q\\t"));
  EXPECT_FALSE(reg_.KeyExists("Q\\T"));
  EXPECT_EQ(reg_.GetString("Q\\T", "path"), std::nullopt);
  EXPECT_TRUE(reg_.DeleteKey("Q"));
  EXPECT_FALSE(reg_.KeyExists("Q"));
  EXPECT_TRUE(reg_.DeleteKey("Q")) << "a missing key is no error";
}

TEST_F(RegistryTest, StoresAreSeparateOwnerOnlyFolders) {
  Registry vol(RegistryStore::Volatile);
  ASSERT_TRUE(reg_.SetString("SOFTWARE\\Quva\\TARVENIX", "path", "persistent"));
  ASSERT_TRUE(vol.SetString("SOFTWARE\\Quva\\TARVENIX", "path", "volatile"));
  EXPECT_EQ(reg_.GetString("SOFTWARE\\Quva\\TARVENIX", "path"), "persistent");
  EXPECT_EQ(vol.GetString("SOFTWARE\\Quva\\TARVENIX", "path"), "volatile");

  EXPECT_EQ(reg_.Root(), home_.path() + "/registry/persistent");
  EXPECT_EQ(vol.Root(), home_.path() + "/registry/volatile");
  EXPECT_EQ(ModeOf(reg_.Root()), 0700u);
  EXPECT_EQ(ModeOf(reg_.Root() + "/software/quva/tarvenix"), 0700u);
  for (const auto& e : std::filesystem::recursive_directory_iterator(reg_.Root())) {
    if (e.is_regular_file()) {
      EXPECT_EQ(ModeOf(e.path().string()), 0600u) << e.path();
    }
  }
}

TEST_F(RegistryTest, WithoutOverrideUsesTheXdgFolders) {
  unsetenv("TARVENIX_REGISTRY");
  Registry vol(RegistryStore::Volatile);
  EXPECT_EQ(reg_.Root(), home_.path() + "/config/quva/registry");
  EXPECT_EQ(vol.Root(), home_.path() + "/runtime/quva/registry");
  ASSERT_TRUE(vol.SetDword("K", "n", 1));
  EXPECT_TRUE(std::filesystem::is_directory(home_.path() + "/runtime/quva/registry/k"));

  unsetenv("XDG_RUNTIME_DIR");  // no session folder: the volatile store refuses instead of persisting
  EXPECT_FALSE(vol.SetDword("K", "n", 1));
  EXPECT_FALSE(vol.GetDword("K", "n"));
}

TEST_F(RegistryTest, KeyNamesCannotLeaveTheStore) {
  const char* keys[] = {"..\\..\\escape", "a/../../escape", ".\\x", "@values"};
  for (const char* k : keys) {
    ASSERT_TRUE(reg_.SetString(k, "v", k)) << k;
    EXPECT_EQ(reg_.GetString(k, "v"), k);
  }
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/registry/escape"));
  EXPECT_FALSE(reg_.SetString("\\\\", "v", "x"));  // names no key
}

}  // namespace
