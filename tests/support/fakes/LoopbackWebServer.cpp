/*
 * Serves canned HTTP responses on a loopback port, over TLS when the constructor generates a key
 * and a self-signed certificate. Page, Redirect and HangUp store a complete response text per
 * path. Each accepted connection reads one request, records its path, writes the stored text or a
 * 404, and closes. Everything runs on the owning thread's event loop.
 */
#include "tests/support/fakes/LoopbackWebServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <stdexcept>

namespace tvxtest {

namespace {

// The pointer refers into the BIO's own buffer, so the string must be copied before the BIO is
// freed.
std::string Pem(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

// A new RSA key and a self-signed certificate for 127.0.0.1, both as PEM.
void MakeLoopbackCertificate(std::string& certPem, std::string& keyPem) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
  X509* cert = X509_new();
  if (!key || !cert)
    throw std::runtime_error("loopback web server: key generation failed");
  // Version values count from zero, so 2 marks an X.509 v3 certificate, which carries the
  // extensions added below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // The certificate is valid from a day back to thirty days ahead, so a small clock difference
  // does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -86400L);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 30);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  // Issuer equals subject and the key signs its own certificate, which makes it self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_ext_key_usage, "serverAuth"}}) {
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(cert, key, EVP_sha256()) <= 0)
    throw std::runtime_error("loopback web server: signing failed");
  BIO* certBio = BIO_new(BIO_s_mem());
  BIO* keyBio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(certBio, cert);
  PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
  certPem = Pem(certBio);
  keyPem = Pem(keyBio);
  BIO_free(certBio);
  BIO_free(keyBio);
  X509_free(cert);
  EVP_PKEY_free(key);
}

std::string Response(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

struct LoopbackWebServer::Tls {
  QSslCertificate certificate;
  QSslKey key;
};

LoopbackWebServer::LoopbackWebServer(Scheme scheme) : m_scheme(scheme) {
  if (m_scheme == Scheme::Https) {
    std::string certPem, keyPem;
    MakeLoopbackCertificate(certPem, keyPem);
    m_tls = std::make_unique<Tls>();
    m_tls->certificate = QSslCertificate(QByteArray::fromStdString(certPem), QSsl::Pem);
    m_tls->key = QSslKey(QByteArray::fromStdString(keyPem), QSsl::Rsa, QSsl::Pem);
  }
  // Port 0 lets the system pick a free port, and Url reads it back through serverPort().
  if (!listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("loopback web server: cannot listen");
}

LoopbackWebServer::~LoopbackWebServer() = default;

std::string LoopbackWebServer::Url(const std::string& path) const {
  return std::string(m_scheme == Scheme::Https ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(serverPort()) + path;
}

void LoopbackWebServer::Page(const std::string& path, const std::string& html) {
  m_responses[path] = Response("200 OK", "Content-Type: text/html; charset=utf-8\r\n", html);
}

void LoopbackWebServer::Redirect(const std::string& path, const std::string& location) {
  m_responses[path] = Response("302 Found", "Location: " + location + "\r\n", "");
}

void LoopbackWebServer::HangUp(const std::string& path) {
  // operator[] creates an empty response if none was set, so Serve then writes nothing and closes
  // the connection.
  m_responses[path].clear();
}

void LoopbackWebServer::incomingConnection(qintptr descriptor) {
  QTcpSocket* socket = nullptr;
  if (m_tls) {
    auto* secure = new QSslSocket(this);
    secure->setLocalCertificate(m_tls->certificate);
    secure->setPrivateKey(m_tls->key);
    if (!secure->setSocketDescriptor(descriptor)) {
      delete secure;
      return;
    }
    // Certificate and key must be set before the handshake starts.
    secure->startServerEncryption();
    socket = secure;
  } else {
    socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
  }
  Serve(socket);
}

void LoopbackWebServer::Serve(QTcpSocket* socket) {
  auto request = std::make_shared<QByteArray>();
  // Sockets are children of the server and are deleted once the connection is closed from either
  // end.
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
    request->append(socket->readAll());
    // Reads accumulate until the blank line that ends the headers, and any request body is
    // ignored.
    if (!request->contains("\r\n\r\n"))
      return;
    // Only the request line is parsed: "GET /a?x=1 HTTP/1.1" yields the path "/a?x=1", query
    // included, so responses must be registered under that exact text.
    const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
    const std::string path = line.value(1).toStdString();
    request->clear();
    m_requests.push_back(path);
    const auto found = m_responses.find(path);
    const std::string answer = found != m_responses.end()
                                   ? found->second
                                   : Response("404 Not Found", "Content-Type: text/plain\r\n", "");
    socket->write(answer.data(), static_cast<qint64>(answer.size()));
    // One response per connection, matching the Connection: close header that Response writes.
    socket->disconnectFromHost();
  });
}

}  // namespace tvxtest
