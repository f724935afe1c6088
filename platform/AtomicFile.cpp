/*
 * Replaces a file whole by filling a uniquely named temporary file beside it, flushing it to disk
 * and renaming it over the target.
 */
#include "platform/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());  // created 0600, then given the asked mode
  if (fd < 0)
    return false;
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A write that returns zero bytes counts as a failure, so the loop cannot spin forever.
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // Synced before the rename, so the new name points only at data already on disk.
  if (ok)
    ok = ::fsync(fd) == 0;
  if (::close(fd) != 0)
    ok = false;
  if (ok)
    ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok)
    ::unlink(tmp.c_str());
  return ok;
}

}  // namespace plat
