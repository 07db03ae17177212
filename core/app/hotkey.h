#pragma once
// The global hotkey as the App drives it. The desktop shell implements GlobalHotkey (parsing
// the combination and registering it with the system); what a press does (the App's
// TogglePanel) is handed to that implementation by the host, so the shell knows nothing of
// the App.

#include <mutex>
#include <string>

#include "core/base/result.h"

namespace velmora {

// Thread contract: any thread; each call blocks until the system has answered (the
// registration lives on a thread of the shell's own, which calls the press action there).
class GlobalHotkey {
 public:
  virtual ~GlobalHotkey() = default;
  // Registers the combination ("Ctrl+Alt+P"); Ok once it is active. Otherwise the parse error
  // or the system's refusal, and nothing is registered.
  virtual Status Register(const std::string& combination) = 0;
  // Takes the registration down and returns once it is gone; without one it does nothing.
  virtual void Unregister() = 0;
};

// The App's one hotkey registration: replaced as a whole, never two at once.
// Thread contract: any thread. Its lock is its own, taken with none of the App's locks held
// and held across the shell's calls; the press action never takes it.
class HotkeyControl {
 public:
  // Hands over the shell's hotkey (nullptr: none, as in browser mode); the old one is left
  // as it is.
  void attach(GlobalHotkey* hotkey);
  // Takes the current registration down, then registers `combination` unless it is blank.
  // Failures are logged as "горячая клавиша %q: %v"; the panel then has no hotkey.
  void applyHotkey(const std::string& combination);
  // Takes the registration down (shutdown).
  void stop();

 private:
  std::mutex mu_;
  GlobalHotkey* hotkey_ = nullptr;  // guarded by mu_
};

}  // namespace velmora
