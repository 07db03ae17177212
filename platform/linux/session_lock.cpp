/*
 * Runs a GLib main loop on a thread of its own and calls onLock when logind's Lock signal arrives
 * on the bus. Start launches Impl::run, which connects, finds the session path, subscribes and
 * only then answers the promise, so a good result means the subscription has been made. The
 * watcher thread and the owner share one Impl, whose context and loop exist from the constructor
 * on. The destructor queues a quit on that context, joins the thread and then releases both.
 */
#include "platform/linux/session_lock.h"

#include <gio/gio.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "core/base/reporting_thread.h"

namespace velmora::linux_platform {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
// Milliseconds, applied to each of the two calls in run separately, so a silent bus can delay the
// answer to Start by about 4 seconds after connecting.
constexpr int kAskTimeoutMs = 2000;

// Takes ownership of the error: the text is copied before the free, and a null error gives the
// fallback.
std::string takeError(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

// This process's session object, or "" when logind does not say.
std::string sessionPath(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kLogind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSessionByPID",
      g_variant_new("(u)", static_cast<guint32>(::getpid())), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      kAskTimeoutMs, nullptr, nullptr);
  if (!reply) return {};
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // "&o" lends a pointer into the reply, so the path has to be copied before the unref.
  std::string out = path ? path : "";
  g_variant_unref(reply);
  return out;
}

}  // namespace

struct SessionLockWatcher::Impl {
  std::string address;
  std::function<void()> onLock;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       gpointer self) {
    static_cast<Impl*>(self)->onLock();
  }

  // On the watcher's thread: connect, subscribe, say how it went, then run until stopped.
  void run(std::promise<Status>& started) {
    // GLib delivers signals to the context that is thread-default at the time of subscribing.
    // Without this push they would go to the global context, which this loop does not run. Both
    // ways out of run pop it again.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    gchar* resolved = address.empty() ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
                                      : g_strdup(address.c_str());
    GDBusConnection* bus = nullptr;
    if (resolved) {
      bus = g_dbus_connection_new_for_address_sync(
          resolved,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      g_free(resolved);
    }
    // Reached with no address as well as with a failed connection; error describes whichever step
    // went wrong.
    if (!bus) {
      started.set_value(Fail("шина D-Bus недоступна: " + takeError(error, "нет адреса")));
      g_main_context_pop_thread_default(context);
      return;
    }
    const std::string path = sessionPath(bus);
    // A null object path matches every session, which is the fallback when sessionPath returns "".
    const guint id = g_dbus_connection_signal_subscribe(bus, kLogind, "org.freedesktop.login1.Session", "Lock",
                                                        path.empty() ? nullptr : path.c_str(), nullptr,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::onSignal, this, nullptr);
    // The subscription's match rule reaches the bus before anything sent after this call
    // returns: a round trip to the bus orders it.
    GVariant* ping = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                 G_DBUS_CALL_FLAGS_NONE, kAskTimeoutMs, nullptr, nullptr);
    // The answer itself does not matter, and a failed or timed-out ping does not make Start fail.
    if (ping) g_variant_unref(ping);
    started.set_value(Ok());
    g_main_loop_run(loop);
    // The loop has returned on this same thread, so no onSignal is under way, and Impl is still
    // alive because the destructor is waiting in join.
    g_dbus_connection_signal_unsubscribe(bus, id);
    (void)g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_main_context_pop_thread_default(context);
  }
};

SessionLockWatcher::SessionLockWatcher(std::string busAddress, std::function<void()> onLock)
    : impl_(std::make_unique<Impl>()) {
  impl_->address = std::move(busAddress);
  impl_->onLock = std::move(onLock);
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
}

SessionLockWatcher::~SessionLockWatcher() {
  if (impl_->thread.joinable()) {
    // Quit from inside the loop's own context, so that a quit before the loop runs is not lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit, [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        impl_->loop, nullptr);
    // The context now holds its own reference to the source, so ours can be dropped right away.
    g_source_attach(quit, impl_->context);
    g_source_unref(quit);
    impl_->thread.join();
  }
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

Status SessionLockWatcher::Start() {
  // A second Start on a running watcher changes nothing. After a failed one the thread member is
  // still empty, so Start can be tried again.
  if (impl_->thread.joinable()) return Ok();
  auto thread = StartReportingThread([this](std::promise<Status>& started) { impl_->run(started); });
  if (!thread) return Fail(thread.error());
  impl_->thread = std::move(*thread);
  return Ok();
}

}  // namespace velmora::linux_platform
