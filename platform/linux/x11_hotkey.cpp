/*
 * Grabs one key combination on the X root window and runs a callback when it is pressed. Start
 * parses the text, launches a thread and blocks on a promise until that thread reports whether the
 * grab succeeded. The thread owns the X connection and the grab, and alternates between draining
 * Xlib's queue and sleeping in poll. The destructor wakes it through an eventfd and joins it.
 */
#include "platform/linux/x11_hotkey.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <future>
#include <string>

#include "core/shell/hotkey_text.h"
#include "platform/linux/x11_connection.h"

// Last: Xlib's macros ("Status", "None") would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status

namespace velmora::linux_platform {

// Owned jointly by the X11Hotkey and its thread, so the eventfd is closed only when the last of
// the two lets go.
struct X11Hotkey::Shared {
  std::function<void()> onPress;
  int wakeFd = -1;
  ~Shared() {
    if (wakeFd >= 0) close(wakeFd);
  }
};

namespace {

// Letters map to the unshifted keysyms: 'C' is 'A' + 2 and gives XK_a + 2, XK_c. Whatever is
// neither letter nor digit is taken for a function key counted from kKeyF1, without a range check.
KeySym keysymOf(std::uint32_t key) {
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= '0' && key <= '9') return XK_0 + (key - '0');
  return XK_F1 + (key - shell::kKeyF1);
}

// The modifier bit a key is mapped to (Mod1 … Mod5), or `fallback` when it is on none.
unsigned modifierMaskOf(Display* d, KeySym sym, unsigned fallback) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  XModifierKeymap* map = XGetModifierMapping(d);
  if (!map) return fallback;
  unsigned mask = 0;
  // The map is eight rows of max_keypermod keycodes, one row per modifier; a match in row 3 gives
  // 1 << 3 = 8, Mod1Mask. Unused slots hold 0, so a keysym without a keycode must not be compared.
  for (int mod = 0; mod < 8 && !mask; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (code != 0 && map->modifiermap[mod * map->max_keypermod + k] == code) mask = 1u << mod;
  XFreeModifiermap(map);
  return mask ? mask : fallback;
}

// The grab of one combination on one connection.
class Grab {
 public:
  Grab(X11Connection& x, shell::HotkeyCombo combo) : x_(x), combo_(combo) {}
  ~Grab() { release(); }

  // Grabs the combination in its four lock variants; the reason when the server refuses.
  Status take() {
    Display* d = x_.display();
    keycode_ = XKeysymToKeycode(d, keysymOf(combo_.key));
    if (keycode_ == 0) return Fail("XGrabKey: на клавиатуре нет такой клавиши");
    unsigned mods = 0;
    if (combo_.modifiers & shell::kModShift) mods |= ShiftMask;
    if (combo_.modifiers & shell::kModControl) mods |= ControlMask;
    if (combo_.modifiers & shell::kModAlt) mods |= modifierMaskOf(d, XK_Alt_L, Mod1Mask);
    if (combo_.modifiers & shell::kModWin) mods |= modifierMaskOf(d, XK_Super_L, Mod4Mask);
    const unsigned numLock = modifierMaskOf(d, XK_Num_Lock, Mod2Mask);
    // X matches a grab's modifiers exactly, so each lock state needs its own grab. Ctrl+Alt with
    // the fallback masks is 4 | 8 = 12, which gives 12, 14, 28 and 30.
    variants_ = {mods, mods | LockMask, mods | numLock, mods | LockMask | numLock};
    for (unsigned v : variants_) XGrabKey(d, keycode_, v, x_.root(), False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues a request; a refusal shows up after the round trip, so one sync covers
    // all four.
    const int error = x_.syncAndTakeError();
    if (error == Success) return Ok();
    // The server may have refused one variant and granted others; none may stay behind.
    release();
    if (error == BadAccess) return Fail("XGrabKey: сочетание уже занято другой программой");
    return Fail("XGrabKey: ошибка X " + std::to_string(error));
  }

  void release() {
    // A zero keycode means nothing is held, so the destructor does nothing after a failed take.
    if (keycode_ == 0) return;
    for (unsigned v : variants_) XUngrabKey(x_.display(), keycode_, v, x_.root());
    (void)x_.syncAndTakeError();
    keycode_ = 0;
  }

  [[nodiscard]] KeyCode keycode() const { return keycode_; }

 private:
  X11Connection& x_;
  shell::HotkeyCombo combo_;
  KeyCode keycode_ = 0;
  std::array<unsigned, 4> variants_{};
};

void run(std::shared_ptr<X11Hotkey::Shared> shared, shell::HotkeyCombo combo, std::promise<Status> ready) {
  auto connection = X11Connection::Open();
  if (!connection) {
    ready.set_value(Fail("XGrabKey: " + connection.error().message));
    return;
  }
  X11Connection& x = **connection;
  Display* d = x.display();
  // Held keys then repeat as presses without releases, which are easy to tell from new presses.
  XkbSetDetectableAutoRepeat(d, True, nullptr);
  // Declared after the connection, so it is destroyed first and can still send its ungrabs.
  Grab grab(x, combo);
  if (auto taken = grab.take(); !taken) {
    ready.set_value(taken);
    return;
  }
  ready.set_value(Ok());

  bool down = false;
  for (;;) {
    // Events Xlib has already read no longer show on the socket, so the queue must be empty before
    // poll.
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == KeyPress && event.xkey.keycode == grab.keycode()) {
        if (!down) {
          down = true;
          shared->onPress();
        }
      } else if (event.type == KeyRelease && event.xkey.keycode == grab.keycode()) {
        // Without detectable repeat a held key sends a release and a press of the same moment.
        if (XEventsQueued(d, QueuedAfterReading) > 0) {
          XEvent next;
          XPeekEvent(d, &next);
          if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time) {
            // Swallowing the press along with its release leaves down true, so onPress does not
            // run again.
            XNextEvent(d, &next);
            continue;
          }
        }
        down = false;
      } else if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
        // Another keyboard layout may put the key on another code: grab it anew.
        XRefreshKeyboardMapping(&event.xmapping);
        // Must come before take, which overwrites the old keycode that the ungrab needs.
        grab.release();
        (void)grab.take();
      }
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {shared->wakeFd, POLLIN, 0}};
    // An interrupted poll leaves no revents to read, so the loop starts over.
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
    if (fds[0].revents & (POLLHUP | POLLERR)) return;
  }
}

}  // namespace

Result<std::unique_ptr<X11Hotkey>> X11Hotkey::Start(std::string_view text, std::function<void()> onPress) {
  auto combo = shell::ParseHotkey(text);
  if (!combo) return Fail(combo.error());
  auto shared = std::make_shared<Shared>();
  shared->onPress = std::move(onPress);
  shared->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->wakeFd < 0) return Fail("XGrabKey: eventfd не создан");
  std::promise<Status> ready;
  auto answer = ready.get_future();
  std::thread thread(run, shared, *combo, std::move(ready));
  if (auto registered = answer.get(); !registered) {
    // Destroying a joinable std::thread would terminate the process.
    thread.join();
    return Fail(registered.error());
  }
  return std::unique_ptr<X11Hotkey>(new X11Hotkey(std::move(shared), std::move(thread)));
}

X11Hotkey::X11Hotkey(std::shared_ptr<Shared> shared, std::thread thread)
    : shared_(std::move(shared)), thread_(std::move(thread)) {}

X11Hotkey::~X11Hotkey() {
  // An eventfd takes writes of eight bytes, hence the 64-bit value.
  const std::uint64_t one = 1;
  (void)!write(shared_->wakeFd, &one, sizeof one);
  thread_.join();
}

}  // namespace velmora::linux_platform
