// Which copy of each trust anchor the program reads when the machine has some (an administrator's, for
// every user) and the program folder has some too: certificates of the test PKI in a temporary program
// folder and a temporary machine folder.
#include "net/certificates/TrustAnchors.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"

using namespace net;

namespace {

TEST(TrustAnchors, TheMachinesWinAndTheFoldersServerCertificateOnlyWhenTheCaIssuedItLater) {
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  using Files = std::map<std::string, std::string>;
  const Files all = {{"ServiceCA.der", pki.serviceCa.certDer},
                     {"ViViru.der", pki.service.certDer},
                     {"Publisher.der", pki.publisherCa.certDer}};
  struct Case {
    const char* what;
    Files machine, folder;
    // Whose copy is read: 'm' the machine's, 'f' the folder's, for ServiceCA.der, ViViru.der and
    // Publisher.der.
    const char* read;
  };
  const Case cases[] = {
      {"nothing on the machine", {}, all, "fff"},
      {"the same on both", all, all, "mmm"},
      {"only the publisher on the machine", {{"Publisher.der", pki.publisherCa.certDer}}, all, "ffm"},
      {"a renewed server certificate from the sync",
       all,
       {{"ViViru.der", pki.renewedService.certDer}},
       "mfm"},
      {"the folder's server certificate older than the machine's",
       {{"ServiceCA.der", pki.serviceCa.certDer}, {"ViViru.der", pki.renewedService.certDer}},
       {{"ViViru.der", pki.service.certDer}},
       "mmf"},
      {"a later server certificate of another CA than the machine's",
       {{"ServiceCA.der", pki.foreignCa.certDer}, {"ViViru.der", pki.foreignService.certDer}},
       {{"ServiceCA.der", pki.serviceCa.certDer}, {"ViViru.der", pki.renewedService.certDer}},
       "mmf"},
      {"a later server certificate, and no CA to check it by",
       {{"ViViru.der", pki.service.certDer}},
       {{"ViViru.der", pki.renewedService.certDer}},
       "fmf"},
      {"a later server certificate checked by the folder's CA",
       {{"ViViru.der", pki.service.certDer}},
       {{"ServiceCA.der", pki.serviceCa.certDer}, {"ViViru.der", pki.renewedService.certDer}},
       "fff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TempHome home;
    const std::string machine = home.file("etc/tarvenix"), folder = home.file("program");
    for (const auto& [name, bytes] : c.machine)
      tvxtest::WriteFile(machine + "/" + name, bytes);
    for (const auto& [name, bytes] : c.folder)
      tvxtest::WriteFile(folder + "/" + name, bytes);
    const auto whose = [&](const std::string& path) {
      return path.rfind(machine + "/", 0) == 0 ? 'm' : path.rfind(folder + "/", 0) == 0 ? 'f' : '?';
    };
    const std::string read = {
        whose(TrustAnchorPath(folder + "/", kServiceCaAnchor, machine)),
        whose(ServiceCertPath(pki.Toolkit(), folder, folder + "/ViViru.der", machine)),
        whose(TrustAnchorPath(folder, kPublisherAnchor, machine)),
    };
    EXPECT_EQ(read, c.read);
  }
}

}  // namespace
