/*
 * Tests a named instance lock. It must admit one holder at a time, both between lock objects of
 * one process and between processes. It names the holder's process id, frees itself when the
 * holder is killed, and keeps its file in the runtime folder or a per-user /tmp folder with
 * owner-only modes. Names that are empty or look like paths are refused.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/processes/InstanceLock.h"
#include "tests/support/fixtures/TempHome.h"

using plat::InstanceLock;
using Result = plat::InstanceLock::Result;

namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary home, and the expected lock paths are built from it.
  tvxtest::TempHome m_home;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAlsoInsideOneProcess) {
  InstanceLock first("TARVENIX-Mutex");
  InstanceLock second("TARVENIX-Mutex");
  InstanceLock other("Other");
  EXPECT_EQ(first.TryAcquire(), Result::Acquired);
  // When the holder asks again, it gets Acquired rather than Taken.
  EXPECT_EQ(first.TryAcquire(), Result::Acquired) << "held already";
  // A second object with the same name is refused even inside this process, so the lock cannot be
  // only per-process.
  EXPECT_EQ(second.TryAcquire(), Result::Taken);
  EXPECT_FALSE(second.IsHeld());
  EXPECT_EQ(other.TryAcquire(), Result::Acquired) << "names are separate";
  first.Release();
  EXPECT_EQ(second.TryAcquire(), Result::Acquired);
  EXPECT_EQ(InstanceLock::PathFor("TARVENIX-Mutex"), m_home.path() + "/runtime/quva/TARVENIX-Mutex.lock");
  struct stat st {};
  ASSERT_EQ(::stat(InstanceLock::PathFor("TARVENIX-Mutex").c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceLockTest, AnotherProcessHoldsItUntilItEndsAndIsNamedMeanwhile) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock("TARVENIX-Mutex");
    // The child reports 'y' or 'n', so the parent can tell a failed acquire apart from success.
    const char byte = lock.TryAcquire() == Result::Acquired ? 'y' : 'n';
    // The child then blocks in pause until the parent's SIGKILL, and _exit skips the atexit
    // handlers and static destructors of the copied test runner.
    [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // This read waits for the child's attempt, so the parent's TryAcquire below cannot run before
  // the child holds the lock.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  InstanceLock lock("TARVENIX-Mutex");
  EXPECT_EQ(lock.TryAcquire(), Result::Taken);
  EXPECT_EQ(lock.Holder(), child) << "who holds it can be named";
  // However the holder ends, the lock is free afterwards.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The waitpid above makes sure the child is gone before this retry; the child never called
  // Release.
  EXPECT_EQ(lock.TryAcquire(), Result::Acquired);
  EXPECT_EQ(lock.Holder(), ::getpid()) << "the new holder replaces the old one's id";
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(InstanceLockTest, FallsBackToAFolderOfTheUserAndRefusesPathNames) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string path = InstanceLock::PathFor("TARVENIX-Mutex");
  EXPECT_EQ(path, "/tmp/quva-" + std::to_string(::getuid()) + "/TARVENIX-Mutex.lock");
  struct stat st {};
  // lstat reads the folder entry itself without following a link, and 0700 means only the owner
  // may enter it.
  ASSERT_EQ(::lstat(("/tmp/quva-" + std::to_string(::getuid())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An empty name, a name with a separator, and the dot entries are each expected to fail and to
  // yield no path.
  for (const char* bad : {"", "a/b", "..", "."}) {
    InstanceLock lock(bad);
    EXPECT_EQ(lock.TryAcquire(), Result::Failed) << bad;
    EXPECT_EQ(InstanceLock::PathFor(bad), "") << bad;
  }
}

}  // namespace
