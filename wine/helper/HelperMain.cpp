// tarvenix-wine-helper: started by the bridge library inside a Windows billing program under Wine (never
// by hand), with the library's socket as its standard input. Forwards the library's requests to the
// resident program on the session bus until the billing program closes the socket or ends; then it
// ends too, and with its bus connection the program releases every object the billing program held.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>

#include "automation/dbus/BusNames.h"
#include "wine/helper/BridgeServer.h"
#include "wine/helper/SocketFrames.h"

int main() {
  // Wine's threads block signals and may ignore some; the process starts with the defaults.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    signal(sig, SIG_DFL);
  signal(SIGPIPE, SIG_IGN);

  constexpr int kSocket = 0;
  struct stat st {};
  if (fstat(kSocket, &st) != 0 || !S_ISSOCK(st.st_mode)) {
    std::fprintf(stderr,
                 "tarvenix-wine-helper: the bridge library in a billing program starts this program; "
                 "register a Wine prefix with tarvenix-wine register\n");
    return 2;
  }
  // Each frame is written whole: nothing is held back for more to come.
  const int on = 1;
  setsockopt(kSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  bridge::EndWhenPeerHangsUp(kSocket);
  if (!bridge::WriteFrame(kSocket, bridge::Frame(bridge::Hello{})))
    return 0;
  bridge::BridgeServer server([] {
    return quvadur::ClientSession::Connect(QString::fromLatin1(automation::bus::kDefaultServiceName));
  });
  std::vector<uint8_t> body;
  while (bridge::ReadFrame(kSocket, body)) {
    const std::optional<std::vector<uint8_t>> reply = server.Handle(body.data(), body.size());
    if (!reply) {
      std::fprintf(stderr, "tarvenix-wine-helper: a request that is none of the bridge's; ending\n");
      return 1;
    }
    if (!reply->empty() && !bridge::WriteFrame(kSocket, *reply))
      break;
  }
  return 0;
}
