#pragma once
// A file of the program's or the companion's package that waits in the unzip folder for the next start,
// taken from one descriptor. Only a regular file with one link is taken (a symbolic link, a second name
// of some other file, a folder, a FIFO or a device is refused), it is opened without following a link,
// and the bytes that are installed are the bytes that were hashed: CopyTo hashes what it copies and
// keeps the copy only when that is what Sha256 gave.
#include <optional>
#include <string>

namespace net {

class StagedFile {
 public:
  // Opens `path`; nullopt, with the reason in `why`, when it is missing or not a regular file with one
  // link.
  static std::optional<StagedFile> Open(const std::string& path, std::string& why);
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The SHA-256 of its bytes (64 lower-case hex digits), read once; empty when they cannot be read.
  const std::string& Sha256() const;
  // Copies its bytes into the new file `target` (which must not exist, and is never a link), with
  // `mode`, flushed to disk. True only when every byte was copied and they are the bytes Sha256 gave;
  // otherwise `target` is gone and `error` holds the system's error number (EBADMSG: other bytes).
  bool CopyTo(const std::string& target, unsigned mode, int& error) const;

 private:
  explicit StagedFile(int fd) : m_fd(fd) {}

  int m_fd = -1;
  mutable std::string m_sha256;
};

}  // namespace net
