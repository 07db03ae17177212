// The session-lock watcher against a private D-Bus daemon (dbus-daemon from the test set-up),
// with this test playing logind.

#include "platform/linux/session_lock.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;

// dbus-daemon on a socket of the test's own, stopped at the end.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& dir) {
    const std::string config = dir + "/bus.conf";
    // The daemon picks a socket name of its own inside the folder, so the address is known only
    // once it has been printed. The policy lets any client own any name, which is what allows the
    // test to pose as logind.
    velmora::testing::WriteFile(config,
                                "<busconfig><type>session</type><listen>unix:dir=" + dir +
                                    "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                    "<allow own=\"*\"/></policy></busconfig>");
    const std::string configArg = "--config-file=" + config;
    // With --nofork the daemon stays the direct child, so the signal and the wait in the
    // destructor reach it. Its first output line is the address; when it cannot start or prints
    // nothing, address() stays empty and the test stops there.
    daemon_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "dbus-daemon", configArg.c_str(), "--nofork",
                               "--print-address=1", nullptr);
    if (!daemon_) return;
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
    gchar* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
    if (line) address_ = line;
    g_free(line);
    g_object_unref(out);
  }
  ~PrivateBus() {
    if (!daemon_) return;
    g_subprocess_send_signal(daemon_, SIGTERM);
    g_subprocess_wait(daemon_, nullptr, nullptr);
    g_object_unref(daemon_);
  }
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  GSubprocess* daemon_ = nullptr;
  std::string address_;
};

// Opens a new connection on each call, unlike the shared one from g_bus_get_sync, so the impostor
// and logind are different senders on the bus. The caller releases it; a failure gives null.
GDBusConnection* Connect(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

bool OwnName(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  guint32 code = 0;
  g_variant_get(reply, "(u)", &code);
  g_variant_unref(reply);
  return code == 1;  // primary owner
}

// Emitting only queues the signal; the flush sends it out before the caller goes on, which keeps
// the impostor's signal ahead of everything done for logind.
void EmitLock(GDBusConnection* bus) {
  ASSERT_TRUE(g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/login1/session/_31",
                                            "org.freedesktop.login1.Session", "Lock", nullptr, nullptr));
  ASSERT_TRUE(g_dbus_connection_flush_sync(bus, nullptr, nullptr));
}

bool WaitFor(const std::atomic<int>& count, int want) {
  for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
    if (count.load() >= want) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One more look for a count that rose during the last sleep. More than wanted passes as well, so
  // the test checks the exact number itself.
  return count.load() >= want;
}

TEST(SessionLockWatcher, LogindsLockSignalLocksAndNobodyElsesDoes) {
  velmora::testing::TempDir dir;
  // Declared after the folder, so the daemon is stopped before the folder with its socket is
  // removed.
  PrivateBus bus(dir.path().string());
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";

  // Atomic because this thread only sleeps and polls, so the callback has to come from another
  // one; declared outside the block so that it outlives the watcher that uses it.
  std::atomic<int> locks{0};
  {
    SessionLockWatcher watcher(bus.address(), [&] { ++locks; });
    // The watcher has to listen before anything is sent, since the bus keeps no signals for later
    // listeners.
    ASSERT_TRUE(watcher.Start());

    // Another program on the bus sends the same signal first: it does not own logind's name.
    GDBusConnection* impostor = Connect(bus.address());
    ASSERT_NE(impostor, nullptr);
    EmitLock(impostor);

    GDBusConnection* logind = Connect(bus.address());
    ASSERT_NE(logind, nullptr);
    // The name is taken before the signal is sent; the other way round, this sender would be no
    // different from the impostor.
    ASSERT_TRUE(OwnName(logind, "org.freedesktop.login1"));
    EmitLock(logind);
    ASSERT_TRUE(WaitFor(locks, 1));
    // A second lock arrives after the impostor's signal has surely been handled: the count
    // shows whether that one was taken.
    EmitLock(logind);
    ASSERT_TRUE(WaitFor(locks, 2));
    // If the impostor's signal had been taken, the count would reach 3, but the wait above is
    // already content with 2. The pause gives a surplus call time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(locks.load(), 2);

    g_object_unref(impostor);
    g_object_unref(logind);
  }  // the watcher stops here; nothing runs after

  // With no socket at the address Start must report the failure, and the watcher must then also be
  // destroyed without ever having run.
  SessionLockWatcher nowhere("unix:path=" + dir.file("no-such-socket"), [] {});
  EXPECT_FALSE(nowhere.Start());
}

}  // namespace
}  // namespace velmora::linux_platform
