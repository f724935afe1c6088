#pragma once
// FIFOs where a reader or a writer expects files, for tests that show it never waits on one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace tvxtest {

// Makes FIFOs at `paths` and runs `read` on a thread of its own. True when it returned without anyone
// at the other end; when it is still blocked after a generous bound, each FIFO is opened for writing and
// closed (which ends a reader's wait) and opened for reading (which ends a writer's wait; the read ends
// stay open until `read` returns, so that its writes find a reader) until `read` returns, and the
// answer is false.
inline bool ReturnsBesideFifos(const std::vector<std::string>& paths, const std::function<void()>& read) {
  for (const std::string& path : paths)
    if (::mkfifo(path.c_str(), 0600) != 0)
      return false;
  std::future<void> done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
    return true;
  std::vector<int> readEnds;
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0)
        ::close(fd);
      if (const int readEnd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); readEnd >= 0)
        readEnds.push_back(readEnd);
    }
  }
  for (int fd : readEnds)
    ::close(fd);
  return false;
}

}  // namespace tvxtest
