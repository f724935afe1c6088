#pragma once
// Whoever holds the service login. The error table tells it when the server refused the login; the
// certificate object is one (net::CertAccess), so the table needs nothing of the certificates.
namespace net {

class LoginHolder {
 public:
  virtual ~LoginHolder() = default;
  // Forgets the login, so the next protected request logs in again.
  virtual void DropLogin() = 0;
};

}  // namespace net
