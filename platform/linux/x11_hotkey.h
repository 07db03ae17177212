#pragma once
// The global hotkey on X: the combination grabbed on the root window with XGrabKey, on a
// connection and a thread of its own that waits for its presses.

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "core/base/result.h"

namespace velmora::linux_platform {

// Thread contract: Start and the destructor on any thread but the hotkey's own; onPress runs
// on the hotkey's thread, once per press (holding the keys down does not repeat it).
class X11Hotkey {
 public:
  // Parses `text` ("Ctrl+Alt+P"), starts the thread, grabs the combination (also with
  // NumLock and CapsLock on, which X counts as modifiers) and returns once the server has
  // answered. Fails with the parse error, or with "XGrabKey: ..." when the combination is
  // taken by another program or cannot be grabbed; the thread has then ended.
  static Result<std::unique_ptr<X11Hotkey>> Start(std::string_view text, std::function<void()> onPress);
  // Tells the thread to quit and waits until it has let the combination go and ended.
  ~X11Hotkey();
  X11Hotkey(const X11Hotkey&) = delete;
  X11Hotkey& operator=(const X11Hotkey&) = delete;

  struct Shared;

 private:
  explicit X11Hotkey(std::shared_ptr<Shared> shared, std::thread thread);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace velmora::linux_platform
