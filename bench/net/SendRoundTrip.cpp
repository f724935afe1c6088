// One plain "N0100" exchange through CDurItem::Send (connect, framing, send, reassembly, parse) on
// loopback, against the same request frame sent to the same fake service over a raw socket with
// a fresh connection each time, so both sides pay the same peer. Both run in one process per iteration;
// the "ratio" counter is the transport's cost over the baseline.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/settings/ServiceEndpoint.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/DurItem.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeService.h"

using namespace core;
using namespace net;

namespace {

using Clock = std::chrono::steady_clock;

// Loops because recv may hand back fewer bytes than asked; gives false on a receive error or when
// the peer closes (recv returns 0) before all n bytes came.
bool ReadExactly(int fd, char* out, size_t n) {
  while (n > 0) {
    ssize_t r = ::recv(fd, out, n, 0);
    if (r <= 0)
      return false;
    out += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Fixed header text with the status byte after its first five characters, then the body length as
// four bytes, most significant first: a 300-byte body gives 0x00 0x00 0x01 0x2C, then the body
// itself.
std::string Frame(const std::string& body, char status) {
  std::string out = "D1.10";
  out += status;
  out += "12345678N010000FFF";
  const uint32_t n = static_cast<uint32_t>(body.size());
  out += static_cast<char>(n >> 24);
  out += static_cast<char>(n >> 16);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(n);
  return out + body;
}

// A new socket and connection on each call, so the baseline pays the connect too; TCP_NODELAY
// sends the small request at once, and reading exactly replySize bytes makes the call wait for the
// whole reply before closing.
void RawExchange(int port, const std::string& request, size_t replySize) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply(replySize, '\0');
  ReadExactly(fd, reply.data(), reply.size());
  ::close(fd);
}

void BM_SendAgainstRawExchange(benchmark::State& state) {
  const std::vector<std::string> row = {"P", "20261212", "홍길동", "A01", "1", "2", "3"};
  const std::vector<tvxtest::WireTable> result = {tvxtest::WireTable{{"01", "결과"}, {"02", ""}}};
  tvxtest::FakeService service;
  service.Script().On("N0100", tvxtest::Reply::Status('0', result));
  // Both frames are built once before the loop, so the raw side times only the exchange;
  // replyFrame serves only for its length.
  const std::string requestFrame = Frame(tvxtest::EncodeBody({tvxtest::WireTable{row}}), '0');
  const std::string replyFrame = Frame(tvxtest::EncodeBody(result), '0');

  ServiceEndpoint endpoint;
  endpoint.host = "127.0.0.1";
  endpoint.port = service.Port();
  endpoint.timeouts = ServiceTimeouts{std::chrono::seconds(10), std::chrono::seconds(10)};

  Clock::duration raw{}, send{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    RawExchange(service.Port(), requestFrame, replyFrame.size());
    const auto t1 = Clock::now();
    // t1 is taken before the item is built, so filling it and converting each field counts in the
    // Send time.
    CDurItem item;
    item.m_strMsgCode = "N0100";
    item.m_bCrypt = false;
    auto table = std::make_unique<CItemMsg>();
    CStringArrayA fields;
    for (const auto& f : row)
      fields.Add(plat::Utf8ToCp949(f));
    table->AddRow(fields);
    item.m_request.AddItem(std::move(table));
    if (item.Send(endpoint) != 0)
      state.SkipWithError("Send failed");
    const auto t2 = Clock::now();
    raw += t1 - t0;
    send += t2 - t1;
  }
  using us = std::chrono::duration<double, std::micro>;
  // The counters are per-iteration averages in microseconds, over all iterations of the run.
  const double n = static_cast<double>(state.iterations());
  state.counters["raw_us"] = us(raw).count() / n;
  state.counters["send_us"] = us(send).count() / n;
  // Ratio of the totals, which equals the ratio of the averages: 100 us raw against 250 us send
  // gives 2.5; the max keeps a zero raw total from dividing by zero.
  state.counters["ratio"] = us(send).count() / std::max(1e-9, us(raw).count());
}
BENCHMARK(BM_SendAgainstRawExchange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The application object and the error code table are set up before the benchmarks are
  // initialised and run.
  QCoreApplication app(argc, argv);
  LoadErrorCodeTable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
