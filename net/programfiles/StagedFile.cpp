/*
 * Opens a staged file by path only when it is a regular file with a single link, keeps a read-only
 * descriptor to it, and hashes and copies the file's bytes through that descriptor. Open checks
 * the name with lstat, opens it without following a link, and then compares the descriptor's
 * device and inode with what lstat saw, so a file swapped in between the two calls is refused.
 * Sha256 caches its digest in a mutable member. CopyTo takes that digest first, hashes again while
 * it writes into a newly created target, and keeps the target only when the two digests match.
 */
#include "net/programfiles/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "net/programfiles/FileDigest.h"

namespace net {

namespace {

// A regular file with one name: what the sync unpacks into the unzip folder is nothing else.
bool IsPlainFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Loops until every byte is written: a write interrupted by a signal is retried, and after a short
// write of n bytes the view moves forward by n. Any other failure, or a write of zero bytes,
// returns false, and the caller reads errno afterwards.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<StagedFile> StagedFile::Open(const std::string& path, std::string& why) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    why = "is missing";
    return std::nullopt;
  }
  if (!IsPlainFile(named)) {
    why = "is not a regular file with one link";
    return std::nullopt;
  }
  // O_NONBLOCK: what took the name in between (a FIFO) must not stop the start; O_NOFOLLOW: nor a link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {};
  // The descriptor is kept only if it names the same device and inode that lstat saw and is still
  // a regular file with one link; otherwise the name was replaced between the two calls.
  if (fd < 0 || ::fstat(fd, &opened) != 0 || !IsPlainFile(opened) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    if (fd >= 0)
      ::close(fd);
    why = "is not a regular file with one link";
    return std::nullopt;
  }
  return StagedFile(fd);
}

// The moved-from object gets -1, so its destructor closes nothing.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_sha256(std::move(other.m_sha256)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_sha256 = std::move(other.m_sha256);
  }
  return *this;
}

StagedFile::~StagedFile() {
  if (m_fd >= 0)
    ::close(m_fd);
}

// An empty cache means the digest has not been computed yet, so a failed read is tried again on
// the next call.
const std::string& StagedFile::Sha256() const {
  if (m_sha256.empty())
    m_sha256 = DescriptorSha256(m_fd);
  return m_sha256;
}

bool StagedFile::CopyTo(const std::string& target, unsigned mode, int& error) const {
  error = 0;
  // The digest is fixed before copying, and the hash of the copied bytes must equal it.
  const std::string& expected = Sha256();
  if (expected.empty()) {
    error = EIO;
    return false;
  }
  // O_EXCL makes an existing target fail with EEXIST. The file is private (0600) until fchmod
  // applies `mode`, which happens only after the bytes have been verified.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    error = errno;
    return false;
  }
  const std::string copied = DescriptorSha256(m_fd, [&](std::string_view block) {
    if (WriteAll(out, block))
      return true;
    // A zero-byte write can leave errno at 0, so EIO is reported in that case.
    error = errno ? errno : EIO;
    return false;
  });
  bool ok = !copied.empty();
  if (ok && copied != expected) {
    error = EBADMSG;
    ok = false;
  }
  if (ok && (::fchmod(out, static_cast<mode_t>(mode)) != 0 || ::fsync(out) != 0)) {
    error = errno;
    ok = false;
  }
  // A close error is recorded only when nothing failed earlier, so the first error is the one
  // kept.
  if (::close(out) != 0 && ok) {
    error = errno;
    ok = false;
  }
  // Any failure removes the target and never leaves `error` at 0.
  if (!ok) {
    if (error == 0)
      error = EIO;
    ::unlink(target.c_str());
  }
  return ok;
}

}  // namespace net
