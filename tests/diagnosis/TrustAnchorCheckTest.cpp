// The trust row of the diagnosis page over real certificates of the test PKI (valid from yesterday for a
// year), written into a temporary installation, judged at the time of a fake clock.
#include "diagnosis/TrustAnchorCheck.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "diagnosis/CheckMessages.h"
#include "platform/text/Text.h"
#include "tests/diagnosis/DiagFixture.h"
#include "tests/support/fixtures/TestPki.h"

using namespace diag;

namespace {

// The local time `days` days from now.
plat::LocalTime DaysFromNow(int days) {
  // A day counts as 86400 seconds from the current time, so -10 means 864000 seconds earlier.
  const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm parts{};
  ::localtime_r(&at, &parts);
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar numbers.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// A DER certificate as PEM text.
std::string Pem(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // d2i_X509 parses the DER bytes and advances p past them.
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  BIO* bio = BIO_new(BIO_s_mem());
  // The certificate is written into the memory BIO as base64 between the BEGIN and END CERTIFICATE
  // lines.
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // BIO_get_mem_data points data into the BIO's own buffer, so the string must be built before
  // BIO_free releases it.
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  X509_free(cert);
  return pem;
}

// The PEM markers are present but the body is not valid base64, so this is a certificate file in
// form only.
constexpr const char* kNotACertificate =
    "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";

TEST(TrustAnchorCheck, EachFailureIsAFindingOfItsOwn) {
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  // These are the three anchor files of a correct installation; each case changes only the names
  // it lists.
  const std::map<std::string, std::string> good = {{"ServiceCA.der", pki.serviceCa.certDer},
                                                   {"ViViru.der", pki.service.certDer},
                                                   {"Publisher.der", pki.publisherCa.certDer}};
  using P = AnchorProblem;
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // replaces the good file of that name; "" leaves it out
    int days;                                  // the clock, in days from now
    // Findings are expected in a fixed order: service CA, then server certificate, then publisher.
    // Within one anchor, expiry comes before the issuer check.
    std::vector<AnchorFinding> findings;
  };
  // A foreign CA in ServiceCA.der is itself valid, so only the server certificate is flagged. In
  // the 400-day case the chain still verifies, so only expiry is listed.
  const Case cases[] = {
      {"the installation as it is set up", {}, 0, {}},
      {"the server certificate as PEM, as the resident program also takes it",
       {{"ViViru.der", Pem(pki.service.certDer)}},
       0,
       {}},
      {"all three missing",
       {{"ServiceCA.der", ""}, {"ViViru.der", ""}, {"Publisher.der", ""}},
       0,
       {{kServiceCaAnchor, P::kMissing}, {kServerCertAnchor, P::kMissing}, {kPublisherAnchor, P::kMissing}}},
      {"files that are no certificates: text, PEM without a body, a key",
       {{"ServiceCA.der", "certificate"},
        {"ViViru.der", kNotACertificate},
        {"Publisher.der", pki.user.keyDer}},
       0,
       {{kServiceCaAnchor, P::kNotCertificate},
        {kServerCertAnchor, P::kNotCertificate},
        {kPublisherAnchor, P::kNotCertificate}}},
      {"a server certificate of one line end, the CA missing",
       {{"ViViru.der", "\n"}, {"ServiceCA.der", ""}},
       0,
       {{kServiceCaAnchor, P::kMissing}, {kServerCertAnchor, P::kNotCertificate}}},
      {"a year and more later, every anchor expired (and the chain still holds)",
       {},
       400,
       {{kServiceCaAnchor, P::kExpired}, {kServerCertAnchor, P::kExpired}, {kPublisherAnchor, P::kExpired}}},
      {"a clock ten days behind: none valid yet",
       {},
       -10,
       {{kServiceCaAnchor, P::kNotYetValid},
        {kServerCertAnchor, P::kNotYetValid},
        {kPublisherAnchor, P::kNotYetValid}}},
      {"a server certificate of another CA",
       {{"ViViru.der", pki.foreignService.certDer}},
       0,
       {{kServerCertAnchor, P::kNotFromServiceCa}}},
      {"the CA of another service",
       {{"ServiceCA.der", pki.foreignCa.certDer}},
       0,
       {{kServerCertAnchor, P::kNotFromServiceCa}}},
      {"an expired certificate of another CA as the server's",
       {{"ViViru.der", pki.expiredUser.certDer}},
       0,
       {{kServerCertAnchor, P::kExpired}, {kServerCertAnchor, P::kNotFromServiceCa}}},
      {"the publisher's certificate expired and the server's of another CA",
       {{"ViViru.der", pki.foreignService.certDer}, {"Publisher.der", pki.expiredUser.certDer}},
       0,
       {{kServerCertAnchor, P::kNotFromServiceCa}, {kPublisherAnchor, P::kExpired}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    diagtest::TempInstall install;
    // The loop walks the good files, so a case can only replace or drop one of the three names; an
    // empty replacement means the file is not written.
    for (const auto& [name, bytes] : good) {
      const auto replaced = c.files.find(name);
      if (replaced == c.files.end())
        install.Write(name, bytes);
      else if (!replaced->second.empty())
        install.Write(name, replaced->second);
    }
    // The PKI's certificates begin yesterday and last a year, so day 0 is inside every validity,
    // -10 is before all of them and 400 is after all of them.
    const plat::FakeClock clock(DaysFromNow(c.days));
    // The machine folder path does not exist, so only the installation's files are judged.
    EXPECT_EQ(FindTrustAnchorProblems(install.folder(), install.folder() + "/no-machine", clock), c.findings);
    // CheckTrustAnchors takes the folder from the loaded settings. Its code must decode through
    // TrustAnchorFindings back to the same list, so the code carries every finding, not just the
    // first.
    const int code = CheckTrustAnchors(install.Load(), clock);
    EXPECT_EQ(code == kCheckOk, c.findings.empty());
    EXPECT_EQ(TrustAnchorFindings(code), c.findings);
    // The verdict text depends on the code alone: the success code gives the first text and any
    // finding gives the second.
    EXPECT_EQ(CheckVerdict(kTrustAnchorRow, code), c.findings.empty() ? u"정상" : u"실패");
  }
}

// The anchors an administrator gave the machine (/etc/tarvenix) are judged in place of the folder's, as
// the resident program reads them: the machine's service CA and publisher; the folder's server
// certificate only when the service's CA issued it after the machine's (the sync renewed it).
TEST(TrustAnchorCheck, TheMachinesAnchorsAreJudgedWhereTheProgramReadsThem) {
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  using P = AnchorProblem;
  using Files = std::map<std::string, std::string>;
  // All three correct anchors; each case places them on the machine, in the folder, or in both.
  const Files all = {{"ServiceCA.der", pki.serviceCa.certDer},
                     {"ViViru.der", pki.service.certDer},
                     {"Publisher.der", pki.publisherCa.certDer}};
  // The cases show the machine's copy winning even when it is broken: an expired machine publisher
  // is a finding beside a correct folder one. A folder server certificate replaces an expired
  // machine one only when the service CA issued it; otherwise the machine's is judged, expiry and
  // foreign issuer both.
  const struct {
    const char* what;
    Files machine, folder;
    std::vector<AnchorFinding> findings;
  } cases[] = {
      {"all three on the machine only", all, {}, {}},
      {"the folder's CA and publisher of others, the machine's right",
       all,
       {{"ServiceCA.der", pki.foreignCa.certDer}, {"Publisher.der", pki.expiredUser.certDer}},
       {}},
      {"the machine's publisher expired, the folder's right",
       {{"Publisher.der", pki.expiredUser.certDer}},
       all,
       {{kPublisherAnchor, P::kExpired}}},
      {"an expired first server certificate on the machine, a renewed one in the folder",
       {{"ServiceCA.der", pki.serviceCa.certDer},
        {"ViViru.der", pki.expiredUser.certDer},
        {"Publisher.der", pki.publisherCa.certDer}},
       {{"ViViru.der", pki.renewedService.certDer}},
       {}},
      {"an expired first server certificate on the machine, one of another CA in the folder",
       {{"ServiceCA.der", pki.serviceCa.certDer},
        {"ViViru.der", pki.expiredUser.certDer},
        {"Publisher.der", pki.publisherCa.certDer}},
       {{"ViViru.der", pki.foreignService.certDer}},
       {{kServerCertAnchor, P::kExpired}, {kServerCertAnchor, P::kNotFromServiceCa}}},
      {"none anywhere",
       {},
       {},
       {{kServiceCaAnchor, P::kMissing}, {kServerCertAnchor, P::kMissing}, {kPublisherAnchor, P::kMissing}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    diagtest::TempInstall install;
    // The machine folder is a sibling of the installation, reached through .., so it lies outside
    // it.
    const std::string machine = install.folder() + "/../machine";
    for (const auto& [name, bytes] : c.machine)
      tvxtest::WriteFile(machine + "/" + name, bytes);
    for (const auto& [name, bytes] : c.folder)
      install.Write(name, bytes);
    // The clock is today, inside every validity of the test PKI.
    EXPECT_EQ(FindTrustAnchorProblems(install.folder(), machine, plat::FakeClock(DaysFromNow(0))),
              c.findings);
  }
}

// A click on the trust row explains every finding in turn, each with its remedy and naming its file.
TEST(TrustAnchorCheck, TheRowExplainsEachFindingWithItsRemedy) {
  // With no finding, the row message is the plain success text.
  EXPECT_EQ(CheckRowMessage(kTrustAnchorRow, kCheckOk), u"점검 성공");
  const std::vector<AnchorFinding> findings = {{kServiceCaAnchor, AnchorProblem::kMissing},
                                               {kServerCertAnchor, AnchorProblem::kExpired},
                                               {kServerCertAnchor, AnchorProblem::kNotFromServiceCa},
                                               {kPublisherAnchor, AnchorProblem::kNotCertificate},
                                               {kPublisherAnchor, AnchorProblem::kNotYetValid}};
  // TrustAnchorCode packs the five findings into one code, and CheckRowMessage renders one
  // paragraph per finding in list order.
  const std::u16string text = CheckRowMessage(kTrustAnchorRow, TrustAnchorCode(findings));
  // Findings are parted by an empty line, as is the remedy within each finding.
  std::vector<std::u16string> paragraphs;
  // The text is cut at each blank line, CR LF twice. A piece that starts with the remedy heading
  // is joined back onto the finding before it, so each paragraph is one finding together with its
  // remedy.
  for (size_t at = 0;;) {
    const size_t end = text.find(u"\r\n\r\n", at);
    // When end is npos the length is npos too, which takes the rest of the text.
    const std::u16string piece = text.substr(at, end == std::u16string::npos ? end : end - at);
    if (piece.starts_with(u"[대처방법]") && !paragraphs.empty())
      paragraphs.back() += u"\r\n\r\n" + piece;
    else
      paragraphs.push_back(piece);
    if (end == std::u16string::npos)
      break;
    // Adding four skips the CR LF CR LF separator.
    at = end + 4;
  }
  ASSERT_EQ(paragraphs.size(), findings.size()) << plat::Utf16ToUtf8(text);
  const std::u16string firstLines[] = {
      u"신뢰 인증서 파일(ServiceCA.der)이 DUR 설치폴더에도 /etc/tarvenix 폴더에도 없습니다.",
      u"신뢰 인증서(ViViru.der)의 유효기간이 지났습니다.",
      u"서버 인증서(ViViru.der)가 DUR 서비스 인증기관 인증서(ServiceCA.der)로 확인되지 않습니다.",
      u"신뢰 인증서 파일(Publisher.der)이 올바른 인증서가 아닙니다.",
      u"신뢰 인증서(Publisher.der)의 유효기간이 아직 시작되지 않았습니다.",
  };
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    SCOPED_TRACE(i);
    // Each first line names the file. Two findings on the same anchor, such as the server
    // certificate's two, each get their own text.
    EXPECT_EQ(paragraphs[i].substr(0, paragraphs[i].find(u"\r\n")), firstLines[i]);
    // The remedy heading follows a blank line and opens a numbered list at 1.
    EXPECT_NE(paragraphs[i].find(u"\r\n\r\n[대처방법]\r\n1. "), std::u16string::npos);
  }
  // Each copy step says that the machine's copy, which an administrator changes, comes first.
  for (const size_t i : {0, 1, 2, 3})
    EXPECT_NE(paragraphs[i].find(u"/etc/tarvenix 폴더에 같은 이름의 파일이 있으면 그 파일이 먼저 쓰이므로"),
              std::u16string::npos)
        << i;
  // The expiry and the not-yet-valid period send the user to the PC's date first.
  EXPECT_NE(paragraphs[1].find(u"1. PC의 날짜와 시간이 올바른지"), std::u16string::npos);
  EXPECT_NE(paragraphs[4].find(u"1. PC의 날짜와 시간이 올바른지"), std::u16string::npos);
  // Every line break is CR LF.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      // A bare LF at position 0 also fails, since the check requires i > 0.
      EXPECT_TRUE(i > 0 && text[i - 1] == u'\r') << i;
    }
  }
  // The other rows keep the texts of their codes.
  EXPECT_EQ(CheckRowMessage(0, kDurHostWrong), CheckMessageText(kDurHostWrong));
}

}  // namespace
