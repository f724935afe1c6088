#include "core/store/WordsOnTheirWay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/logs/LastLine.h"
#include "core/settings/DurCfg.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace core {

namespace {

constexpr char kFileName[] = "tarvenix-onway.lock";
// The record's last line: what a writer killed between its write and the cut left after it is no mark.
constexpr char kEnd[] = "end";
// How long a look or a change waits for another holder of the record's lock, which holds it for one
// small read or write.
constexpr int kLockWaitMs = 1000;
// How often a call that waits looks at the record again; a word of this program wakes it at once.
constexpr int kLookEveryMs = 5;
// Longer than any exchange's bound ([Server] TimeOut_Connect + TimeOut at their highest): a mark whose
// bound lies further off belongs to an earlier boot, also where the boot cannot be told.
constexpr long long kLongestBoundMs = 10 * 60 * 1000;

std::atomic<plat::Clock*> g_clock{nullptr};

long long Now() {
  plat::Clock* clock = g_clock.load();
  return static_cast<long long>((clock != nullptr ? *clock : plat::SystemClock()).TickCount());
}

std::string FirstWord(const std::optional<std::string>& text) {
  if (!text)
    return {};
  const std::string_view trimmed = plat::TrimBlanks(*text);
  return std::string(trimmed.substr(0, trimmed.find_first_of(" \t\n")));
}

// The machine's boot: a mark of an earlier boot has ended, whatever its count says.
const std::string& BootId() {
  static const std::string id = [] {
    const std::string read = FirstWord(plat::ReadWholeFile("/proc/sys/kernel/random/boot_id"));
    return read.empty() ? std::string("-") : read;
  }();
  return id;
}

// A process as the record names it: its id and the time it started, which two processes of one boot
// never share. Empty when it does not run (or cannot be looked at).
std::string RunOf(long pid) {
  const std::optional<std::string> stat = plat::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat)
    return {};
  // The start time is the 22nd field; the second, the name in parentheses, may hold blanks.
  const size_t close = stat->rfind(')');
  if (close == std::string::npos)
    return {};
  std::istringstream fields(stat->substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22)
      return std::to_string(pid) + "." + field;
  }
  return {};
}

const std::string& ThisRun() {
  static const std::string run = [] {
    const std::string own = RunOf(static_cast<long>(::getpid()));
    return own.empty() ? std::to_string(::getpid()) + ".-" : own;
  }();
  return run;
}

bool RunGoesOn(const std::string& run) {
  if (run == ThisRun())
    return true;
  const long pid = std::strtol(run.c_str(), nullptr, 10);
  return pid > 0 && RunOf(pid) == run;
}

// A prescription as the record names it: a digest of its resident number as the store keeps it
// (scrambled with the installation's key) and its grant number.
std::string Digest(const WordsOnTheirWay::Prescription& prescription, const CResidentScramble& scramble) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const std::string named = scramble.Apply(prescription.first) + '\n' + prescription.second;
  for (const char c : named) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return plat::FormatC("%016llx", static_cast<unsigned long long>(hash));
}

struct Mark {
  char kind = 'W';  // 'W' a kept word the resend handed, 'C' a call's message
  std::string digest;
  long long deadline = 0;  // its bound, on the clock
  std::string boot;
  std::string run;
  std::string id;  // a word's store key, a call's own number

  // A call's message is on its way while its program runs; a kept word until it was answered.
  // Either until its bound has passed, within the boot that wrote it.
  bool OnItsWay(long long now) const {
    return boot == BootId() && deadline - now <= kLongestBoundMs &&
           (now < deadline || (kind == 'C' && RunGoesOn(run)));
  }
  std::string Line() const {
    return plat::FormatC("%c %s %lld %s %s %s\n", kind, digest.c_str(), deadline, boot.c_str(), run.c_str(),
                         id.c_str());
  }
};

std::vector<Mark> Parse(const std::string& text) {
  std::vector<Mark> marks;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line) && line != kEnd) {
    std::istringstream fields(line);
    Mark mark;
    std::string kind;
    if (fields >> kind >> mark.digest >> mark.deadline >> mark.boot >> mark.run >> mark.id &&
        (kind == "W" || kind == "C")) {
      mark.kind = kind[0];
      marks.push_back(std::move(mark));
    }
  }
  return marks;
}

// Says once what is wrong with the record and what to do; not again on every call.
void LogUnusable(const std::string& path, const std::string& why) {
  const std::string line = "Unsent store: the record of what is on its way to the service " + path +
                           " cannot be used (" + why +
                           "); nothing about a prescription is sent until it can. Give it back to this user "
                           "(chown, chmod 600), or remove it when no program of this folder runs";
  static LastLine last;
  if (last.Take(line))
    g_durLogger.Log(line, nullptr, LOG_ERROR, rc::kLocalDbError);
}

// The folder's record, open and locked for one look (shared) or one change (exclusive, made when
// missing).
class Record {
 public:
  explicit Record(bool change) : m_path(WordsOnTheirWay::RecordPath(g_cfgDur->m_strLocalDbPathUtf8)) {
    m_fd = change ? ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)
                  : ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
      m_missing = !change && errno == ENOENT;
      m_why = std::strerror(errno);
      return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      m_why = "not a file";
      Close();
      return;
    }
    if (!plat::FileLock::LockDescriptor(
            m_fd, kLockWaitMs, change ? plat::FileLock::Mode::kExclusive : plat::FileLock::Mode::kShared)) {
      m_why = "its lock cannot be had";
      Close();
    }
  }
  ~Record() { Close(); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  bool Missing() const { return m_missing; }
  // Open and locked; otherwise logged, unless it is only missing.
  bool Usable() {
    if (m_fd < 0 && !m_missing)
      LogUnusable(m_path, m_why);
    return m_fd >= 0;
  }

  // The marks it holds; false (logged) when it cannot be read.
  bool Read(std::vector<Mark>& marks) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        LogUnusable(m_path, std::strerror(errno));
        return false;
      }
      if (n == 0)
        break;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    marks = Parse(text);
    return true;
  }

  // Replaces what it holds with `marks`; false (logged) when it cannot.
  bool Write(const std::vector<Mark>& marks) {
    std::string text;
    for (const Mark& mark : marks)
      text += mark.Line();
    text += std::string(kEnd) + "\n";
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::pwrite(m_fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        LogUnusable(m_path, std::strerror(errno));
        return false;
      }
      done += static_cast<size_t>(n);
    }
    if (::ftruncate(m_fd, static_cast<off_t>(text.size())) != 0) {
      LogUnusable(m_path, std::strerror(errno));
      return false;
    }
    return true;
  }

 private:
  void Close() {
    if (m_fd >= 0)
      ::close(m_fd);  // lets the lock go
    m_fd = -1;
  }

  std::string m_path;
  int m_fd = -1;
  bool m_missing = false;
  std::string m_why;
};

// Drops from `marks` what is no longer on its way, and the marks of this program that `gone` names.
template <typename Gone>
void Prune(std::vector<Mark>& marks, Gone gone) {
  const long long now = Now();
  std::erase_if(marks, [&](const Mark& mark) { return !mark.OnItsWay(now) || gone(mark); });
}

// Removes this program's mark `id` of `kind` from the record (it may stay there until its bound when
// the record cannot be changed now).
void Remove(char kind, const std::string& id) {
  Record record(true);
  std::vector<Mark> marks;
  if (!record.Usable() || !record.Read(marks))
    return;
  Prune(marks, [&](const Mark& mark) { return mark.kind == kind && mark.id == id && mark.run == ThisRun(); });
  record.Write(marks);
}

// Wakes the calls of this program that wait for a word on its way.
std::mutex g_wakeMutex;
std::condition_variable g_wake;
unsigned long long g_changes = 0;

unsigned long long Changes() {
  std::lock_guard lock(g_wakeMutex);
  return g_changes;
}

void Changed() {
  {
    std::lock_guard lock(g_wakeMutex);
    ++g_changes;
  }
  g_wake.notify_all();
}

// Waits until this program has changed the record since `seen`, at most `ms`.
void AwaitChange(unsigned long long seen, long long ms) {
  std::unique_lock lock(g_wakeMutex);
  g_wake.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0ll)), [&] { return g_changes != seen; });
}

}  // namespace

std::string WordsOnTheirWay::RecordPath(const std::string& storePath) {
  return plat::FolderOf(storePath) + "/" + kFileName;
}

void WordsOnTheirWay::Word::Answered() {
  if (m_answered.exchange(true))
    return;
  Remove('W', m_key);
  Changed();
}

std::shared_ptr<WordsOnTheirWay::Word> WordsOnTheirWay::Hand(const std::string& key,
                                                             const Prescription& prescription,
                                                             const CResidentScramble& scramble, int boundMs) {
  const std::string digest = Digest(prescription, scramble);
  Record record(true);
  std::vector<Mark> marks;
  if (!record.Usable() || !record.Read(marks))
    return nullptr;
  Prune(marks, [](const Mark&) { return false; });
  if (std::any_of(marks.begin(), marks.end(), [&](const Mark& mark) { return mark.digest == digest; })) {
    g_durLogger.Log("Resend: stored word " + key +
                        " waits: something about its prescription is on its way to the service",
                    nullptr, LOG_DEBUG, 0);
    return nullptr;
  }
  marks.push_back({'W', digest, Now() + std::max(boundMs, 0), BootId(), ThisRun(), key});
  if (!record.Write(marks))
    return nullptr;
  return std::make_shared<Word>(key);
}

WordsOnTheirWay::Telling::~Telling() {
  Done();
}

void WordsOnTheirWay::Telling::Done() {
  if (m_id.empty())
    return;
  Remove('C', m_id);
  m_id.clear();
}

int WordsOnTheirWay::BeforeTelling(const std::vector<Prescription>& prescriptions,
                                   const CResidentScramble* scramble, int waitMs, int boundMs,
                                   Telling& telling) {
  telling.Done();
  std::vector<std::string> digests;
  if (scramble != nullptr) {
    for (const Prescription& prescription : prescriptions)
      digests.push_back(Digest(prescription, *scramble));
  }
  // A kept word of one of them, or without a key any kept word, is on its way.
  const auto ofThem = [&](const Mark& mark) {
    return mark.kind == 'W' &&
           (scramble == nullptr || std::find(digests.begin(), digests.end(), mark.digest) != digests.end());
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  for (;;) {
    const unsigned long long seen = Changes();
    std::vector<Mark> waitingFor;
    {
      // With a key the call is marked in the same change that finds nothing of it on its way; without
      // one a look is enough (nothing could be named to mark).
      Record record(scramble != nullptr);
      if (record.Missing())
        return 0;
      std::vector<Mark> marks;
      if (!record.Usable() || !record.Read(marks))
        return rc::kLocalDbError;
      Prune(marks, [](const Mark&) { return false; });
      std::copy_if(marks.begin(), marks.end(), std::back_inserter(waitingFor), ofThem);
      if (waitingFor.empty()) {
        if (scramble == nullptr)
          return 0;
        static std::atomic<unsigned long long> calls{0};
        const std::string id = "c" + std::to_string(++calls);
        const long long deadline = Now() + std::max(boundMs, 0);
        for (const std::string& digest : digests)
          marks.push_back({'C', digest, deadline, BootId(), ThisRun(), id});
        if (!record.Write(marks))
          return rc::kLocalDbError;
        telling.m_id = id;
        return 0;
      }
    }
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
            .count();
    // A word of a program that has ended is answered by nobody: it ends at its bound, and a call that
    // cannot wait that long answers at once.
    const long long end = Now() + left;
    const bool pastTheWait = std::all_of(waitingFor.begin(), waitingFor.end(), [&](const Mark& mark) {
      return mark.deadline > end && !RunGoesOn(mark.run);
    });
    if (left <= 0 || pastTheWait)
      return rc::kSendRunning;
    AwaitChange(seen, std::min<long long>(left, kLookEveryMs));
  }
}

void WordsOnTheirWay::UseClock(plat::Clock* clock) {
  g_clock.store(clock);
}

}  // namespace core
