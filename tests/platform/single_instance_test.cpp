// One copy per user and the show signal between copies, in a private temporary folder.

#include "platform/linux/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;

// Uses lstat, so a symbolic link would report its own mode, not its target's. The mask drops the
// file type and the set-id and sticky bits, leaving a value such as 0600.
mode_t modeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Counts the signals the listener hears; a test may hold the callback to pile signals up.
struct Counter {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  bool hold = false;

  // Raises the count before blocking, so waitFor can see a callback that is still held. The wait
  // gives up the mutex while it sleeps, which lets waitFor and release take it.
  void signal() {
    std::unique_lock lock(mu);
    ++count;
    cv.notify_all();
    cv.wait(lock, [this] { return !hold; });
  }
  // Succeeds on n or more calls, so a surplus goes unnoticed here; a test that needs an exact
  // count must compare it itself.
  bool waitFor(int n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 10s, [&] { return count >= n; });
  }
  void release() {
    std::lock_guard lock(mu);
    hold = false;
    cv.notify_all();
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  std::string dir() const { return tmp.path().string(); }
  testing::TempDir tmp;
};

TEST_F(SingleInstanceTest, OnlyTheFirstHolderRunsUntilItLetsGo) {
  {
    const SingleInstanceLock first(dir());
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_EQ(modeOf(dir() + "/Velmora_SingleInstance_Mutex.lock"), 0600u);
    // Both locks live in one process, so the exclusion must hold between two objects, not only
    // between two processes.
    const SingleInstanceLock second(dir());
    EXPECT_TRUE(second.AnotherInstanceRuns());
  }
  const SingleInstanceLock again(dir());
  EXPECT_FALSE(again.AnotherInstanceRuns());
}

TEST_F(SingleInstanceTest, ALockThatCannotBeMadeLetsTheCopyRun) {
  const SingleInstanceLock lock(dir() + "/missing/folder");
  EXPECT_FALSE(lock.AnotherInstanceRuns());
  const SingleInstanceLock none("");
  EXPECT_FALSE(none.AnotherInstanceRuns());
  EXPECT_FALSE(std::filesystem::exists("/Velmora_SingleInstance_Mutex.lock"));
}

TEST_F(SingleInstanceTest, ACopyThatCrashedLeavesNoLockBehind) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const SingleInstanceLock held(dir());
    const char c = held.AnotherInstanceRuns() ? 'n' : 'y';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has tried for the lock, so the check below cannot run ahead of it.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(SingleInstanceLock(dir()).AnotherInstanceRuns());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL runs no destructor in the child, so only the kernel's cleanup can free the lock. The
  // waitpid before this makes sure that the child has ended.
  EXPECT_FALSE(SingleInstanceLock(dir()).AnotherInstanceRuns());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(SingleInstanceTest, SignalReachesTheListenerAndIsLostWithoutOne) {
  EXPECT_FALSE(SignalShowPanel(dir()));
  // Declared outside the block so that it outlives the listener, whose callback holds a reference
  // to it.
  Counter counter;
  {
    auto listener = ShowSignalListener::Start(dir(), [&] { counter.signal(); });
    ASSERT_TRUE(listener) << listener.error().message;
    EXPECT_EQ(modeOf(dir() + "/Velmora_ShowPanel_Event.sock"), 0600u);
    EXPECT_TRUE(SignalShowPanel(dir()));
    EXPECT_TRUE(counter.waitFor(1));
    EXPECT_TRUE(SignalShowPanel(dir()));
    EXPECT_TRUE(counter.waitFor(2));
  }
  // The listener is gone with its socket.
  EXPECT_FALSE(SignalShowPanel(dir()));
  EXPECT_NE(::access((dir() + "/Velmora_ShowPanel_Event.sock").c_str(), F_OK), 0);
}

TEST_F(SingleInstanceTest, SignalsWhileTheCallbackRunsCountAsOne) {
  Counter counter;
  counter.hold = true;
  auto listener = ShowSignalListener::Start(dir(), [&] { counter.signal(); });
  ASSERT_TRUE(listener);
  ASSERT_TRUE(SignalShowPanel(dir()));
  // The first callback must already be held inside signal() before more are sent; otherwise they
  // could merge with the first and the count would stay at 1.
  ASSERT_TRUE(counter.waitFor(1));
  // Each send reports success though the five share one later callback: 1 held + 1 for the pile =
  // 2.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(SignalShowPanel(dir()));
  counter.release();
  EXPECT_TRUE(counter.waitFor(2));
  // waitFor(2) would also accept 3, so this pause gives any extra callback time to show up before
  // the exact comparison.
  std::this_thread::sleep_for(200ms);
  std::lock_guard lock(counter.mu);
  EXPECT_EQ(counter.count, 2);
}

TEST_F(SingleInstanceTest, WhatACrashedCopyLeftAtTheSocketPathIsReplaced) {
  const std::string path = dir() + "/Velmora_ShowPanel_Event.sock";
  // A socket bound and never removed: nobody accepts on it any more.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying at most one byte less than the array keeps the final zero from the initialiser, so the
  // path stays terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // bind creates the socket's file, and closing the descriptor does not remove it.
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(stale);
  EXPECT_FALSE(SignalShowPanel(dir()));

  Counter counter;
  auto listener = ShowSignalListener::Start(dir(), [&] { counter.signal(); });
  ASSERT_TRUE(listener) << listener.error().message;
  EXPECT_TRUE(SignalShowPanel(dir()));
  EXPECT_TRUE(counter.waitFor(1));
  // Ends the first listener before a plain file is put at its path.
  listener->reset();

  // A plain file in its place is replaced too.
  testing::WriteFile(path, "junk");
  auto second = ShowSignalListener::Start(dir(), [&] { counter.signal(); });
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(SignalShowPanel(dir()));
  // The counter is shared with the first listener, so its one call plus this one makes 2.
  EXPECT_TRUE(counter.waitFor(2));
}

}  // namespace
}  // namespace velmora::linux_platform
