// tvx-fakeservice: the service peer on loopback for manual runs and the demo. Answers every message
// with the given status (default '2') and no tables, or per message code with --reply CODE=STATUS;
// --findings CODE=FILE answers a check as the service does, with status '2' and one table: the
// findings the request carried (its third table) followed by the service's own, one per line of FILE
// (UTF-8, fields separated by tabs, sent as CP949); --notice TITLE=CONTENT answers every notice request
// "N1300" with the next notice for the asking institution, registered today. Logs each received
// message to stderr. Runs until interrupted.
//   tvx-fakeservice [--port N] [--status S] [--reply N0100=0 ...] [--findings N0100=FILE ...]
//                   [--notice TITLE=CONTENT]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/text/Text.h"
#include "tests/support/fakes/FakeService.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

// The rows of a findings file; false when it cannot be read.
bool ReadRows(const std::string& path, tvxtest::WireTable& rows) {
  std::ifstream in(path);
  if (!in)
    return false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty())
      continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(plat::Utf8ToCp949(line.substr(start, tab - start)));
    fields.push_back(plat::Utf8ToCp949(line.substr(start)));
    rows.push_back(std::move(fields));
  }
  return true;
}

// Status '2' with the request's own findings and then `own`.
tvxtest::Reply FindingsReply(tvxtest::WireTable own) {
  tvxtest::Reply reply = tvxtest::Reply::Status('2');
  reply.transform = [own = std::move(own)](const tvxtest::ReceivedMessage& msg, std::string) {
    tvxtest::WireTable table = msg.tables.size() >= 3 ? msg.tables[2] : tvxtest::WireTable();
    table.insert(table.end(), own.begin(), own.end());
    return tvxtest::EncodeBody({table});
  };
  return reply;
}
}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  char status = '2';
  std::vector<std::pair<std::string, char>> perCode;
  std::vector<std::pair<std::string, tvxtest::WireTable>> findings;
  std::optional<std::pair<std::string, std::string>> notice;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--status" && hasValue && std::strlen(argv[i + 1]) == 1) {
      status = argv[++i][0];
    } else if (arg == "--reply" && hasValue) {
      const std::string entry = argv[++i];
      const size_t eq = entry.find('=');
      if (eq == std::string::npos || eq + 2 != entry.size()) {
        std::fprintf(stderr, "bad --reply %s (expected CODE=S)\n", entry.c_str());
        return 2;
      }
      perCode.push_back({entry.substr(0, eq), entry[eq + 1]});
    } else if (arg == "--findings" && hasValue) {
      const std::string entry = argv[++i];
      const size_t eq = entry.find('=');
      tvxtest::WireTable rows;
      if (eq == std::string::npos || !ReadRows(entry.substr(eq + 1), rows)) {
        std::fprintf(stderr, "bad --findings %s (expected CODE=FILE)\n", entry.c_str());
        return 2;
      }
      findings.push_back({entry.substr(0, eq), std::move(rows)});
    } else if (arg == "--notice" && hasValue) {
      const std::string entry = argv[++i];
      const size_t eq = entry.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "bad --notice %s (expected TITLE=CONTENT)\n", entry.c_str());
        return 2;
      }
      notice = {plat::Utf8ToCp949(entry.substr(0, eq)), plat::Utf8ToCp949(entry.substr(eq + 1))};
    } else {
      std::fprintf(stderr,
                   "usage: %s [--port N] [--status S] [--reply CODE=S ...] [--findings CODE=FILE ...] "
                   "[--notice TITLE=CONTENT]\n",
                   argv[0]);
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    tvxtest::FakeService service(port);
    service.Script().SetDefault(tvxtest::Reply::Status(status));
    for (const auto& [code, s] : perCode)
      service.Script().On(code, tvxtest::Reply::Status(s));
    for (auto& [code, rows] : findings)
      service.Script().On(code, FindingsReply(std::move(rows)));
    if (notice) {
      service.Script().OnEach("N1300", [text = *notice](const tvxtest::ReceivedMessage& msg) {
        return tvxtest::NoticeReply(msg, tvxtest::TodayYmd(), text.first, text.second);
      });
    }
    std::printf("%d\n", service.Port());
    std::fflush(stdout);
    size_t seen = 0;
    while (!g_stop) {
      service.Script().WaitForCount(seen + 1, 200);
      const auto received = service.Script().Received();
      for (; seen < received.size(); ++seen) {
        const auto& m = received[seen];
        std::fprintf(stderr, "%s %s %c%c %u bytes, %zu tables\n", m.msgCode.c_str(), m.adminCode.c_str(),
                     m.signedFlag, m.envelopedFlag, m.length, m.tables.size());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tvx-fakeservice: %s\n", e.what());
    return 1;
  }
  return 0;
}
