// The signed manifest of a package: what it may say, and whose signature makes it count.
#include "net/updates/PackageManifest.h"

#include <gtest/gtest.h>

#include "net/certificates/CryptoToolkit.h"
#include "tests/support/fixtures/PublishedPackage.h"
#include "tests/support/fixtures/TempHome.h"

using namespace net;
using tvxtest::TestPki;

namespace {

// 64 lower-case hex characters, the hex length of a SHA-256 digest.
const std::string kDigest(64, 'a');

// Every line gets its "\n", the last one too, since the parser refuses a last line without it.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

}  // namespace

TEST(PackageManifest, ReadsItsLinesAndRefusesAnythingElse) {
  // Tab-separated lines: component first, then version, then any file lines holding a digest and a
  // name.
  const std::string component = "component\tTARVENIX", version = "version\t030101";
  const std::string file = "file\t" + kDigest + "\t";
  // The control-character version is split into two literals because a hex escape followed by
  // "0101" would swallow those digits into one escape.
  const struct {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"files", Text({component, version, file + "tarvenix", file + "help/index.htm"}), true},
      {"no files", Text({component, version}), true},
      {"CR LF lines", component + "\r\n" + version + "\r\n", true},
      {"nothing", "", false},
      {"no version", Text({component}), false},
      {"version first", Text({version, component}), false},
      {"a last line without its end", component + "\n" + version, false},
      {"a version with a control character",
       Text({component,
             "version\t03\x01"
             "0101"}),
       false},
      {"a version with a path", Text({component, "version\t03/0101"}), false},
      {"a digest not of SHA-256", Text({component, version, "file\t" + std::string(32, 'a') + "\tm.db"}),
       false},
      {"an upper-case digest", Text({component, version, "file\t" + std::string(64, 'A') + "\tm.db"}), false},
      {"a name climbing out", Text({component, version, file + "../m.db"}), false},
      {"an absolute name", Text({component, version, file + "/m.db"}), false},
      {"a name with a control character", Text({component, version, file + "m\x02.db"}), false},
      {"a name twice, by case", Text({component, version, file + "m.db", file + "M.DB"}), false},
      {"an unknown line", Text({component, version, "run\tx"}), false},
      {"an extra field", Text({component, version, file + "m.db\tx"}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageManifest m;
    std::string why;
    // why carries the reason and is printed when the result is not the expected one.
    EXPECT_EQ(ParseManifest(c.text, m, why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(m.component, "TARVENIX");
      EXPECT_EQ(m.version, "030101");
      // Formatting writes "\n" line ends, so the CR LF case comes back as the same text as the
      // others.
      EXPECT_EQ(FormatManifest(m),
                Text({component, version}) +
                    (m.files.empty() ? "" : Text({file + "tarvenix", file + "help/index.htm"})));
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(PackageManifest, CountsOnlyWhenThePublisherSignedItForTheComponent) {
  const TestPki& pki = TestPki::Get();
  tvxtest::TempHome home;
  const std::string publisher = home.write("Publisher.der", pki.publisherCa.certDer);
  const std::string text = tvxtest::ManifestOf("HELP", "7", {tvxtest::PackageFile("index.htm", "x")});
  // Only the publisher's signature over this exact text, for the named component, with an accepted
  // digest counts: SHA-512 passes and MD5 does not. anchorMissing is set only when Publisher.der
  // is absent.
  const struct {
    const char* name;
    std::string signature;
    std::string component;
    std::string anchor;
    bool ok;
    bool anchorMissing;
  } cases[] = {
      {"the publisher", tvxtest::PublisherSignature(text), "HELP", publisher, true, false},
      {"for another component", tvxtest::PublisherSignature(text), "CERT", publisher, false, false},
      {"another text", tvxtest::PublisherSignature(text + "file\t" + kDigest + "\tx\n"), "HELP", publisher,
       false, false},
      {"the user", tvxtest::PublisherSignature(text, &pki.user), "HELP", publisher, false, false},
      {"MD5", tvxtest::PublisherSignature(text, nullptr, "MD5"), "HELP", publisher, false, false},
      {"SHA-512", tvxtest::PublisherSignature(text, nullptr, "SHA512"), "HELP", publisher, true, false},
      {"no Publisher.der", tvxtest::PublisherSignature(text), "HELP", home.file("none/Publisher.der"), false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageManifest m;
    std::string why;
    // Reset each case so an earlier true cannot carry over.
    bool anchorMissing = false;
    EXPECT_EQ(VerifyManifest(pki.Toolkit(), text, c.signature, c.anchor, c.component, m, why, anchorMissing),
              c.ok)
        << why;
    EXPECT_EQ(anchorMissing, c.anchorMissing);
    if (c.ok) {
      ASSERT_EQ(m.files.size(), 1u);
      EXPECT_EQ(m.files[0].name, "index.htm");
      EXPECT_NE(m.Find("index.htm"), nullptr);
      // Find matches names exactly, case included.
      EXPECT_EQ(m.Find("INDEX.HTM"), nullptr);
    }
  }
}
