#pragma once
// File-system helpers shared by the settings files, the registry store, the databases and the
// history files. Paths are UTF-8.
//
// Files that several processes share (the INI files, the registry store) are changed only through
// UpdateFile: it holds an advisory lock on the file's folder for the whole read-modify-write, waits for
// that lock for a bounded time, refuses a file the user may not write, keeps the file's mode and
// replaces the file atomically (a temporary file in the same folder, flushed and renamed). Temporary
// files are named "<file>.tvx-tmp.XXXXXX"; those a killed writer left behind are removed by the next
// update of the same file.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// How long a writer waits for another process's lock before it gives up.
inline constexpr int kFileLockWaitMs = 10000;

// Creates a folder (and missing parents); true when it exists afterwards. `mode` applies to new folders.
bool MakeFolders(const std::string& path, unsigned mode = 0755);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Whether a name from outside (a settings value, a server's offer) is one plain file or folder name that
// stays in the folder it is joined to and can be written into an INI file: not empty, not "." or "..",
// without '/', '\\' or a control character (NUL, CR, LF, ... DEL).
bool IsPlainName(std::u16string_view name);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);
// `name` in `folder`: one slash between them, none added after a folder that ends in one ("/"); an
// empty folder gives `name` as it is.
std::string JoinPath(std::string_view folder, std::string_view name);

// Opens `path` for reading only when it is a regular file, without waiting on anything else (a FIFO is
// opened without blocking, then refused like a folder or a device): the descriptor (close-on-exec,
// blocking reads), or -1 with errno set (EINVAL for what is not a regular file).
int OpenRegularFile(const std::string& path);
// Writes `bytes` as the whole content of `path`, in place: creates it (with `mode` before the umask)
// when it is missing, else replaces the content only when it is a regular file; what is not (a folder,
// a device, a FIFO with a reader or without) is refused with EINVAL, untouched and never waited on.
// 0, or the errno value of the failure.
int WriteRegularFile(const std::string& path, std::string_view bytes, unsigned mode = 0666);

// The whole content of a regular file (see OpenRegularFile); nullopt when it cannot be read. `missing` (when
// given) tells whether the reason is that the file (or a folder on its path) does not exist.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing = nullptr);

// Whether the user may change an existing file: it has a write permission bit (a file marked read-only
// is refused also for the superuser, as a read-only attribute is) and the user has write access.
bool MayWriteFile(const std::string& path);

// Replaces a whole file so that a reader, or a crash, never sees half of it: the bytes go to a temporary
// file in the same folder, which is given `mode`, flushed to disk and renamed over `path`. On failure
// the temporary file is removed and `path` is left as it was.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

// An advisory lock (flock) on an open file or folder, shared by every process and thread that locks the
// same one. Exclusive by default; shared locks are held by any number at once, and none of them while an
// exclusive one is. Waits at most `waitMs`; Held() tells whether the lock was had. With `create`, a
// missing file is made (mode 0600) to be locked; a symbolic link is never followed then.
class FileLock {
 public:
  enum class Mode {
    kExclusive,
    kShared,
  };
  explicit FileLock(const std::string& path, int waitMs = kFileLockWaitMs, bool create = false,
                    Mode mode = Mode::kExclusive);
  // Locks an already open descriptor (not closed by the lock).
  static bool LockDescriptor(int fd, int waitMs, Mode mode = Mode::kExclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The read-modify-write of one shared file (see above). `update` receives the current bytes (empty for
// a missing file) and whether the file existed, changes them and returns false to leave the file as it
// is. A new file gets `newMode`. False when the lock cannot be had in time, the file cannot be read, is
// not writable or cannot be replaced, or `update` declined; nothing is changed then.
bool UpdateFile(const std::string& path, unsigned newMode,
                const std::function<bool(std::string& bytes, bool existed)>& update);

// Removes the temporary files that writers of `path` left behind (call with the folder locked).
void RemoveStaleTemporaries(const std::string& path);

}  // namespace plat
