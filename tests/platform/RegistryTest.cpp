#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

// Returns 0 when stat fails, so a missing path fails the 0700 or 0600 comparison instead of
// matching.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Each test gets a fresh home and a Registry built after it, because members are constructed in
// declaration order.
class RegistryTest : public ::testing::Test {
 protected:
  tvxtest::TempHome m_home;
  Registry m_reg;
};

// Key paths use backslashes between parts, and any mix of letter case must reach the same key and
// value.
TEST_F(RegistryTest, KeysAndValueNamesAreCaseInsensitive) {
  ASSERT_TRUE(m_reg.SetString("SOFTWARE\\Quva\\TARVENIX", "path", "/opt/a"));
  EXPECT_EQ(m_reg.GetString("software\\quva\\tarvenix", "PATH"), "/opt/a");
  // Writing with other casing overwrites the value; the read below sees "/opt/b".
  ASSERT_TRUE(m_reg.SetString("Software\\QUVA\\Tarvenix", "Path", "/opt/b"));  // replaces, no second value
  EXPECT_EQ(m_reg.GetString("SOFTWARE\\Quva\\TARVENIX", "path"), "/opt/b");
  // An intermediate part of a written path counts as an existing key.
  EXPECT_TRUE(m_reg.KeyExists("software\\QUVA"));
  EXPECT_FALSE(m_reg.KeyExists("SOFTWARE\\Other"));
  // A missing value reads as an empty optional, which tests as false.
  EXPECT_FALSE(m_reg.GetString("SOFTWARE\\Quva\\TARVENIX", "Seq"));
}

TEST_F(RegistryTest, StringsRoundTripExactlyAndTypesStayApart) {
  // The texts cover empty, edge blanks, tab, LF and CRLF, backslashes, quotes and non-ASCII, and
  // each must come back byte for byte.
  const std::string texts[] = {
      "", "  blanks  ", "tab\there", "two\nlines\r\n", "back\\slash\\", "홍길동 \"q\""};
  for (const std::string& t : texts) {
    ASSERT_TRUE(m_reg.SetString("K", "v", t));
    EXPECT_EQ(m_reg.GetString("K", "v"), t);
  }
  // 4294967295 is 2^32-1, the largest 32-bit value, which must round-trip without overflow.
  ASSERT_TRUE(m_reg.SetDword("K", "Seq", 4294967295u));
  EXPECT_EQ(m_reg.GetDword("k", "seq"), 4294967295u);
  // Reads are typed: asking for a string where a dword is stored, or the reverse, yields nothing.
  EXPECT_FALSE(m_reg.GetString("K", "Seq"));  // a number is not a string
  EXPECT_FALSE(m_reg.GetDword("K", "v"));
  ASSERT_TRUE(m_reg.SetString("K", "Seq", "7"));  // a value can change its type
  EXPECT_FALSE(m_reg.GetDword("K", "Seq"));
  EXPECT_EQ(m_reg.GetString("K", "v"), texts[5]);  // neighbours untouched
}

TEST_F(RegistryTest, DeleteValueLeavesTheOthers) {
  ASSERT_TRUE(m_reg.SetString("K", "a", "1"));
  ASSERT_TRUE(m_reg.SetDword("K", "b", 2));
  // Value names are matched without case, so "A" removes "a".
  EXPECT_TRUE(m_reg.DeleteValue("K", "A"));
  EXPECT_FALSE(m_reg.GetString("K", "a"));
  EXPECT_EQ(m_reg.GetDword("K", "b"), 2u);
  // Deleting an absent value or a value of an absent key still succeeds.
  EXPECT_TRUE(m_reg.DeleteValue("K", "a"));        // already gone
  EXPECT_TRUE(m_reg.DeleteValue("Missing", "a"));  // key missing
  EXPECT_TRUE(m_reg.KeyExists("K"));               // the key stays
}

TEST_F(RegistryTest, DeleteEmptyKeyRemovesOnlyKeysWithNothingInThem) {
  ASSERT_TRUE(m_reg.SetString("A\\B", "v", "1"));
  // Only a key with neither values nor subkeys may go; these two calls are refused.
  EXPECT_FALSE(m_reg.DeleteEmptyKey("A\\B")) << "it holds a value";
  EXPECT_FALSE(m_reg.DeleteEmptyKey("A")) << "it holds a subkey";
  ASSERT_TRUE(m_reg.DeleteValue("A\\B", "v"));
  // Succeeds once the value is gone, with the name again given in other casing.
  EXPECT_TRUE(m_reg.DeleteEmptyKey("a\\b"));
  EXPECT_FALSE(m_reg.KeyExists("A\\B"));
  EXPECT_TRUE(m_reg.KeyExists("A"));
  EXPECT_TRUE(m_reg.DeleteEmptyKey("A"));
  // A key that is already gone counts as success.
  EXPECT_TRUE(m_reg.DeleteEmptyKey("A")) << "a missing key is no error";
}

TEST_F(RegistryTest, DeleteKeyRemovesAKeyWithItsValuesButNotOneWithSubkeys) {
  ASSERT_TRUE(m_reg.SetString("Q\\T", "path", "/opt/t"));
  ASSERT_TRUE(m_reg.SetDword("Q\\T", "Seq", 3));
  // DeleteKey takes a key with its values but refuses one that has subkeys.
  EXPECT_FALSE(m_reg.DeleteKey("Q")) << "it holds a subkey";
  EXPECT_TRUE(m_reg.DeleteKey("q\\t"));
  EXPECT_FALSE(m_reg.KeyExists("Q\\T"));
  EXPECT_EQ(m_reg.GetString("Q\\T", "path"), std::nullopt);
  EXPECT_TRUE(m_reg.DeleteKey("Q"));
  EXPECT_FALSE(m_reg.KeyExists("Q"));
  EXPECT_TRUE(m_reg.DeleteKey("Q")) << "a missing key is no error";
}

// Each store keeps its own folder, so the same key and value hold different data. Folders must be
// 0700 and files 0600.
TEST_F(RegistryTest, StoresAreSeparateOwnerOnlyFolders) {
  Registry vol(RegistryStore::Volatile);
  ASSERT_TRUE(m_reg.SetString("SOFTWARE\\Quva\\TARVENIX", "path", "persistent"));
  ASSERT_TRUE(vol.SetString("SOFTWARE\\Quva\\TARVENIX", "path", "volatile"));
  EXPECT_EQ(m_reg.GetString("SOFTWARE\\Quva\\TARVENIX", "path"), "persistent");
  EXPECT_EQ(vol.GetString("SOFTWARE\\Quva\\TARVENIX", "path"), "volatile");

  EXPECT_EQ(m_reg.Root(), m_home.path() + "/registry/persistent");
  EXPECT_EQ(vol.Root(), m_home.path() + "/registry/volatile");
  EXPECT_EQ(ModeOf(m_reg.Root()), 0700u);
  // Key parts become lowercased nested folders, so this folder is the key written above.
  EXPECT_EQ(ModeOf(m_reg.Root() + "/software/quva/tarvenix"), 0700u);
  // Every regular file under the root is checked, whatever the store names it.
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_reg.Root())) {
    if (e.is_regular_file()) {
      EXPECT_EQ(ModeOf(e.path().string()), 0600u) << e.path();
    }
  }
}

// With no override, the persistent store lives under the config folder and the volatile one under
// the runtime folder, both inside the temporary home.
TEST_F(RegistryTest, WithoutOverrideUsesTheXdgFolders) {
  unsetenv("TARVENIX_REGISTRY");
  Registry vol(RegistryStore::Volatile);
  EXPECT_EQ(m_reg.Root(), m_home.path() + "/config/quva/registry");
  EXPECT_EQ(vol.Root(), m_home.path() + "/runtime/quva/registry");
  ASSERT_TRUE(vol.SetDword("K", "n", 1));
  // The key "K" shows up as the lowercase folder "k".
  EXPECT_TRUE(std::filesystem::is_directory(m_home.path() + "/runtime/quva/registry/k"));

  unsetenv("XDG_RUNTIME_DIR");  // no session folder: the volatile store refuses instead of persisting
  EXPECT_FALSE(vol.SetDword("K", "n", 1));
  EXPECT_FALSE(vol.GetDword("K", "n"));
}

TEST_F(RegistryTest, KeyNamesCannotLeaveTheStore) {
  // These keys hold dot parts, forward slashes, and a name starting with '@'. Each must still
  // store and read back, and none may create anything outside the store.
  const char* keys[] = {"..\\..\\escape", "a/../../escape", ".\\x", "@values"};
  for (const char* k : keys) {
    ASSERT_TRUE(m_reg.SetString(k, "v", k)) << k;
    EXPECT_EQ(m_reg.GetString(k, "v"), k);
  }
  EXPECT_FALSE(std::filesystem::exists(m_home.path() + "/registry/escape"));
  // Two backslashes leave only empty parts, so there is no key to write and the call fails.
  EXPECT_FALSE(m_reg.SetString("\\\\", "v", "x"));  // names no key
}

}  // namespace
