#pragma once
// The system's registration of the global hotkey that toggles the panel.

#include <functional>
#include <string>

#include "core/base/result.h"

namespace velmora {

// The system's side of the hotkey: at most one combination registered at a time.
// Thread contract: Register and Unregister are called one at a time (HotkeyControl serialises
// them) from any thread but a GUI thread, and may block until the system has answered;
// onPress runs on the registrar's own thread, once per press (holding the keys down does not
// repeat it).
class HotkeyRegistrar {
 public:
  virtual ~HotkeyRegistrar() = default;
  // Registers the combination as the settings write it ("Ctrl+Alt+P"; never blank) so that
  // every press calls onPress. Returns once the system has accepted it, else the reason (a
  // combination that cannot be parsed, one the system or another program refuses). Called
  // only while nothing is registered.
  virtual Status Register(const std::string& text, std::function<void()> onPress) = 0;
  // Takes the registered combination down and returns once onPress can no longer be called;
  // nothing when none is registered.
  virtual void Unregister() = 0;
};

}  // namespace velmora
