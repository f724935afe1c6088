#pragma once
// A web server on loopback for the tests of the web view: plain http, or https with a self-signed
// certificate for 127.0.0.1 made at start (the tests accept it in the page, as a user would an
// installed trust anchor). It serves pages and redirects by path, answers 404 to any other path,
// and records every request it received. It runs on the test's own event loop.
#include <QTcpServer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tvxtest {

class LoopbackWebServer : public QTcpServer {
 public:
  enum class Scheme {
    Http,
    Https
  };

  explicit LoopbackWebServer(Scheme scheme);
  ~LoopbackWebServer() override;

  // "<scheme>://127.0.0.1:<port>" + `path`.
  std::string Url(const std::string& path) const;
  // `path` answers 200 with `html`.
  void Page(const std::string& path, const std::string& html);
  // `path` answers 302 to `location`.
  void Redirect(const std::string& path, const std::string& location);
  // `path` is not answered: the connection is closed on the request, as by a site that does not answer.
  void HangUp(const std::string& path);
  // The paths asked for, in order of arrival.
  const std::vector<std::string>& Requests() const { return m_requests; }

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  struct Tls;
  void Serve(QTcpSocket* socket);

  const Scheme m_scheme;
  std::unique_ptr<Tls> m_tls;
  std::map<std::string, std::string> m_responses;
  std::vector<std::string> m_requests;
};

}  // namespace tvxtest
