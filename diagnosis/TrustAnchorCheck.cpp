#include "diagnosis/TrustAnchorCheck.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <climits>
#include <ctime>
#include <memory>
#include <optional>

#include "diagnosis/CheckMessages.h"
#include "platform/files/FileLookup.h"
#include "platform/files/Files.h"
#include "platform/install/ProgramFolder.h"

namespace diag {
namespace {

// Room for each anchor's problems in a row's code.
constexpr int kProblemsPerAnchor = 5;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// A certificate as the resident program takes it: DER, else the first PEM certificate.
X509Ptr ParseCertificate(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX))
    return nullptr;
  const auto* der = reinterpret_cast<const unsigned char*>(bytes.data());
  X509Ptr cert(d2i_X509(nullptr, &der, static_cast<long>(bytes.size())));
  if (!cert) {
    ERR_clear_error();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), &BIO_free);
    if (bio)
      cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  }
  ERR_clear_error();
  return cert;
}

std::time_t UnixTimeOf(const plat::LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string AnchorFile(const std::string& folder, TrustAnchor anchor) {
  return plat::JoinPath(folder, kTrustAnchorFiles[static_cast<size_t>(anchor)]);
}

// The machine's copy of an anchor when it has one, else the install folder's.
std::string AnchorPath(const std::string& installFolder, const std::string& machineFolder,
                       TrustAnchor anchor) {
  const std::string machine = AnchorFile(machineFolder, anchor);
  return plat::FileExists(machine) ? machine : AnchorFile(installFolder, anchor);
}

X509Ptr ReadCertificate(const std::string& path) {
  const std::optional<std::string> bytes = plat::ReadWholeFile(path);
  return bytes ? ParseCertificate(*bytes) : nullptr;
}

// Reads one anchor; a finding when it is missing or no certificate, else its validity at `now`.
X509Ptr ReadAnchor(const std::string& path, TrustAnchor anchor, std::time_t now,
                   std::vector<AnchorFinding>& findings) {
  bool missing = false;
  const std::optional<std::string> bytes = plat::ReadWholeFile(path, &missing);
  if (!bytes) {
    findings.push_back({anchor, missing ? AnchorProblem::kMissing : AnchorProblem::kNotCertificate});
    return nullptr;
  }
  X509Ptr cert = ParseCertificate(*bytes);
  if (!cert) {
    findings.push_back({anchor, AnchorProblem::kNotCertificate});
    return nullptr;
  }
  // X509_cmp_time: -1 when the certificate's time is at or before `now`, 1 when after it.
  if (X509_cmp_time(X509_get0_notBefore(cert.get()), &now) > 0)
    findings.push_back({anchor, AnchorProblem::kNotYetValid});
  else if (X509_cmp_time(X509_get0_notAfter(cert.get()), &now) < 0)
    findings.push_back({anchor, AnchorProblem::kExpired});
  return cert;
}

// Whether `cert` chains to `ca` (which may also be an intermediate), whatever their periods say.
bool ChainsTo(X509* cert, X509* ca) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                      &X509_STORE_CTX_free);
  bool chains = store && ctx && X509_STORE_add_cert(store.get(), ca) == 1 &&
                X509_STORE_CTX_init(ctx.get(), store.get(), cert, nullptr) == 1;
  if (chains) {
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
    chains = X509_verify_cert(ctx.get()) == 1;
  }
  ERR_clear_error();
  return chains;
}

// The server certificate the resident program uses: the install folder's when the machine has none,
// or when it chains to the service's CA and was issued after the machine's; else the machine's.
std::string ServerCertPath(const std::string& installFolder, const std::string& machineFolder, X509* ca,
                           std::time_t now) {
  const std::string machine = AnchorFile(machineFolder, kServerCertAnchor);
  const std::string own = AnchorFile(installFolder, kServerCertAnchor);
  if (!plat::FileExists(machine))
    return own;
  const X509Ptr installed = ReadCertificate(machine);
  const X509Ptr renewed = ReadCertificate(own);
  // As the program's chain check, which also wants the certificate valid now.
  const bool newer =
      installed && renewed && ca &&
      ASN1_TIME_compare(X509_get0_notBefore(renewed.get()), X509_get0_notBefore(installed.get())) > 0 &&
      ChainsTo(renewed.get(), ca) && X509_cmp_time(X509_get0_notBefore(renewed.get()), &now) <= 0 &&
      X509_cmp_time(X509_get0_notAfter(renewed.get()), &now) >= 0;
  return newer ? own : machine;
}

}  // namespace

std::vector<AnchorFinding> FindTrustAnchorProblems(const std::string& installFolder,
                                                   const std::string& machineFolder,
                                                   const plat::Clock& clock) {
  const std::time_t now = UnixTimeOf(clock.Now());
  std::vector<AnchorFinding> findings;
  const X509Ptr ca =
      ReadAnchor(AnchorPath(installFolder, machineFolder, kServiceCaAnchor), kServiceCaAnchor, now, findings);
  const X509Ptr server = ReadAnchor(ServerCertPath(installFolder, machineFolder, ca.get(), now),
                                    kServerCertAnchor, now, findings);
  if (ca && server && !ChainsTo(server.get(), ca.get()))
    findings.push_back({kServerCertAnchor, AnchorProblem::kNotFromServiceCa});
  ReadAnchor(AnchorPath(installFolder, machineFolder, kPublisherAnchor), kPublisherAnchor, now, findings);
  return findings;
}

int TrustAnchorCode(const std::vector<AnchorFinding>& findings) {
  int code = kCheckOk;
  for (const AnchorFinding& f : findings)
    code |= 1 << (static_cast<int>(f.anchor) * kProblemsPerAnchor + static_cast<int>(f.problem));
  return code;
}

std::vector<AnchorFinding> TrustAnchorFindings(int code) {
  std::vector<AnchorFinding> findings;
  for (int anchor = 0; anchor < static_cast<int>(kTrustAnchorFiles.size()); ++anchor) {
    for (int problem = 0; problem < kProblemsPerAnchor; ++problem) {
      if (code & (1 << (anchor * kProblemsPerAnchor + problem)))
        findings.push_back({static_cast<TrustAnchor>(anchor), static_cast<AnchorProblem>(problem)});
    }
  }
  return findings;
}

int CheckTrustAnchors(const CDiagSettings& settings, const plat::Clock& clock) {
  return TrustAnchorCode(FindTrustAnchorProblems(settings.InstallFolder(), plat::MachineFolder(), clock));
}

}  // namespace diag
