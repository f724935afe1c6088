// The real tarvenix on settings files an editor saved in UTF-8, with and without a byte order mark, as an
// administrator may: the shipped tarvenix.ini and Sched.ini hold the check server, the institution code
// and the automatic certificate login, whose certificate lies in a folder named after its holder in
// Korean. Read whole, a check goes to the service, signed with that certificate, and is answered as with
// the files the program wrote itself (CP949): not 11001 for hosts lost with the first section, nor a
// failed login for a path read as mojibake.
#include <gtest/gtest.h>

#include <string>

#include "net/certificates/CertPassword.h"
#include "platform/files/IniFile.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fakes/PeerProtection.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"
#include "tests/support/programs/RunningTarvenix.h"
#include "tests/support/programs/SampleCheck.h"

namespace {

constexpr int kBoundMs = 60000;
constexpr char kPassword[] = "pw-of-홍길동";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// How the two files are saved after the program folder's settings are in place.
enum class Saved {
  Cp949,  // as the program writes them
  Utf8,
  Utf8WithMark,
};

void SaveAs(const tvxtest::TempHome& home, const char* file, Saved saved) {
  if (saved == Saved::Cp949)
    return;
  const std::string text = plat::Cp949ToUtf8(home.read(file));
  home.write(file, (saved == Saved::Utf8WithMark ? std::string(kUtf8Mark) : std::string()) + text);
}

TEST(TarvenixUtf8Settings, TheShippedFilesSavedInUtf8CheckAsInCp949) {
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  const struct {
    const char* what;
    Saved saved;
    const char* media;   // the folder of the certificate media, in the program folder
    const char* holder;  // the certificate's own folder, named after its holder
  } cases[] = {
      {"CP949, as the program writes them", Saved::Cp949, "인증서/NPKI", "홍길동"},
      {"UTF-8", Saved::Utf8, "인증서/NPKI", "홍길동"},
      {"UTF-8 with a byte order mark", Saved::Utf8WithMark, "인증서/NPKI", "홍길동"},
      // Without a Korean value: only the mark before the first section differs from the shipped file.
      {"UTF-8 with a byte order mark, ASCII only", Saved::Utf8WithMark, "NPKI", "hong"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TempHome home;
    tvxtest::FakeService service;
    tvxtest::PeerProtection peer(pki.service);
    service.SetProtection(&peer);
    // The findings the request carried, sealed and signed by the service.
    tvxtest::Reply findings = tvxtest::EchoedFindings();
    findings.transform = [echo = findings.transform, seal = peer.Signed()](
                             const tvxtest::ReceivedMessage& msg, std::string body) {
      return seal(msg, echo(msg, std::move(body)));
    };
    findings.signedFlag = 'T';
    findings.envelopedFlag = 'T';
    service.Script().On("N0100", findings);

    tvxtest::RunningTarvenix program(home);
    pki.InstallService(home.path(), true);
    const std::string cert = pki.InstallUser(home.file(c.media), c.holder, pki.user, kPassword);
    const std::string key = cert.substr(0, cert.rfind('/') + 1) + "signPri.key";
    std::string savedPassword;
    ASSERT_TRUE(net::EncryptCertPassword(pki.Toolkit(), net::SecretString(kPassword), savedPassword,
                                         home.file(net::kCertPasswordKeyFileName)));
    const std::string ini = home.file("tarvenix.ini");
    const struct {
      const char* section;
      const char* name;
      std::string value;
    } settings[] = {
        {"Server", "Host2", "127.0.0.1"},    {"Server", "Port2", std::to_string(service.Port())},
        {"Option", "UseCertAutoLogin", "1"}, {"Option", "ComCertPath", cert},
        {"Option", "ComKeyPath", key},       {"Option", "ComKeyPW", savedPassword},
    };
    for (const auto& s : settings)
      ASSERT_TRUE(plat::WriteProfileString(ini, s.section, s.name, s.value));
    ASSERT_TRUE(plat::WriteProfileString(home.file("Sched.ini"), "SyncDB", "AdminCode", "12345678"));
    // The hosts and the institution code are in the files' first sections.
    ASSERT_EQ(home.read("tarvenix.ini").rfind("[Server]", 0), 0u);
    ASSERT_EQ(home.read("Sched.ini").rfind("[SyncDB]", 0), 0u);
    SaveAs(home, "tarvenix.ini", c.saved);
    SaveAs(home, "Sched.ini", c.saved);

    ASSERT_TRUE(program.Start()) << program.Failure();
    tvxtest::SampleCheckAnswer answer;
    ASSERT_TRUE(tvxtest::CheckSampleThroughBus(
        program, kBoundMs, [&] { program.Terminate(); }, answer));
    EXPECT_EQ(answer.code, 0) << program.LogText();
    EXPECT_FALSE(answer.savedLocal);
    // One check, enveloped for the service and signed with the certificate of the automatic login.
    const auto received = service.Script().Received();
    EXPECT_EQ(received.size(), 1u);
    for (const tvxtest::ReceivedMessage& msg : received) {
      EXPECT_EQ(msg.msgCode, "N0100");
      EXPECT_TRUE(msg.opened);
      EXPECT_NE(msg.signerSubject.find("CN=홍길동"), std::string::npos) << msg.signerSubject;
    }
    EXPECT_EQ(program.Terminate(), 0);
    // The files are as they were saved: the program wrote nothing into them in another encoding.
    EXPECT_EQ(home.read("tarvenix.ini").rfind(kUtf8Mark, 0) == 0, c.saved == Saved::Utf8WithMark);
    EXPECT_EQ(plat::GetProfileString(ini, "Option", "ComCertPath", ""), cert);
  }
}

}  // namespace
