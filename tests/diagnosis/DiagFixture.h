#pragma once
// A temporary installation of the resident program for the diagnosis tests: a program folder inside a
// TempHome, the volatile registry value that names it, INI files, log files whose lines come from the
// resident program's own line writer (CP949), and the trust anchors of the test PKI; for the connect
// checks, ports on loopback and a connector that holds its connects.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "diagnosis/Checks.h"
#include "diagnosis/DiagSettings.h"
#include "platform/registry/Registry.h"
#include "platform/threads/Event.h"
#include "tests/support/fixtures/ResidentLogLine.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/fixtures/TestPki.h"

namespace diagtest {

class TempInstall {
 public:
  // `folderName` is the install folder's name inside the temporary home.
  explicit TempInstall(const std::string& folderName = "inst")
      : m_folder(m_home.path() + "/" + folderName), m_registry(plat::RegistryStore::Volatile) {
    m_home.write(folderName + "/.keep", "");
    Register(m_folder);
  }

  const std::string& folder() const { return m_folder; }
  const plat::Registry& registry() const { return m_registry; }
  tvxtest::TempHome& home() { return m_home; }

  void Register(const std::string& value) {
    m_registry.SetString(diag::kInstallKey, diag::kInstallValue, value);
  }
  void Unregister() { m_registry.DeleteValue(diag::kInstallKey, diag::kInstallValue); }

  // Writes a file of the install folder (relative name) and returns its path.
  std::string Write(const std::string& relative, const std::string& bytes) {
    return m_home.write(m_folder.substr(m_home.path().size() + 1) + "/" + relative, bytes);
  }

  diag::CDiagSettings Load() const { return *diag::LoadDiagSettings(m_registry); }

  // One log line as the resident program writes it (message and source UTF-8).
  static std::string LogLine(int level, const std::string& message, int code, const char* source = "Src") {
    return tvxtest::ResidentLogLine(level, message, code, source);
  }

 private:
  tvxtest::TempHome m_home;
  std::string m_folder;
  plat::Registry m_registry;
};

// The installation's three trust anchors as it is set up: the test PKI's service CA, server
// certificate and publisher CA (valid from yesterday for a year).
inline void InstallTrustAnchors(TempInstall& install) {
  const tvxtest::TestPki& pki = tvxtest::TestPki::Get();
  install.Write("ServiceCA.der", pki.serviceCa.certDer);
  install.Write("ViViru.der", pki.service.certDer);
  install.Write("Publisher.der", pki.publisherCa.certDer);
}

// A port on loopback that refuses connections (bound, not listening), or one that accepts them.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_number = std::to_string(ntohs(a.sin_port));
    if (listening)
      ::listen(m_fd, 8);
  }
  ~LoopbackPort() { ::close(m_fd); }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;
  const std::string& number() const { return m_number; }

 private:
  int m_fd;
  std::string m_number;
};

// A connector that holds every connect until it is cancelled, and says when one has begun.
struct HoldingConnector : diag::Connector {
  bool TryConnect(const std::string&, uint16_t, uint32_t) override {
    entered.Set();
    cancelled.Wait(-1);
    return false;
  }
  void Cancel() override { cancelled.Set(); }
  plat::Event entered;
  plat::Event cancelled{true};
};

}  // namespace diagtest
