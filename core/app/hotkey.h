#pragma once
// The global hotkey that toggles the panel. The desktop registers the key combination with the
// system (HotkeyRegistrar); the App decides which combination is registered and what a press
// does (HotkeyControl).

#include <functional>
#include <mutex>
#include <string>

#include "core/app/panel.h"
#include "core/base/result.h"
#include "core/ports/hotkey_registrar.h"

namespace velmora {

// Thread contract: any thread (start-up's window set-up, the settings save, the configuration
// reload, shutdown); the calls are serialised by a lock of its own, taken with none of the
// App's locks held.
class HotkeyControl {
 public:
  explicit HotkeyControl(PanelOps& panel);

  // The desktop's registrar; until one is set (and after Stop) applyHotkey registers nothing.
  void setRegistrar(HotkeyRegistrar* registrar);
  // Replaces the registered combination: the old one is taken down, and the text, unless
  // blank, is registered to toggle the panel. A failure is only logged, as "горячая клавиша
  // %q: %v"; the panel then has no hotkey.
  void applyHotkey(const std::string& text);
  // Takes the registration down for good (shutdown).
  void Stop();

 private:
  PanelOps& panel_;
  std::mutex mu_;  // guards the fields below; held across the registrar's calls
  HotkeyRegistrar* registrar_ = nullptr;
  bool registered_ = false;
  bool stopped_ = false;
};

}  // namespace velmora
