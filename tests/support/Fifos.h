#pragma once
// FIFOs where a reader expects files, for tests that show a reader never waits on one.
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
// writing to them; when it is still blocked after a generous bound, each FIFO is opened for writing and
// closed (which ends a reader's wait) until `read` returns, and the answer is false.
inline bool ReturnsBesideFifos(const std::vector<std::string>& paths, const std::function<void()>& read) {
  for (const std::string& path : paths)
    if (::mkfifo(path.c_str(), 0600) != 0)
      return false;
  std::future<void> done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
    return true;
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0)
        ::close(fd);
    }
  }
  return false;
}

}  // namespace tvxtest
